// "Crop": the region it hands the batch setter (offsets from the attribute, size from input 1's
// shape by input 0's layout), its refusals, and the executor's life.

#include <gmock/gmock.h>

#include "framework/StaticGraphOpsDesc.h"
#include "framework/VixoKernelRegister.h"
#include "framework/VixoTools.h"
#include "geometry_fixture.h"

namespace vixo_test {
namespace {

using ::testing::ElementsAre;
using mpi_standin::CallKind;

// Shared base of the Crop tests: CropNode builds a node that the kernel accepts, which a test may
// then spoil, and OnlyRegion reads back the region the kernel handed to the batch setter.
class CropKernelTest : public GeometryTest {
protected:
    // Source 640 x 480, crop size and destination 448 x 224, all in `format`.
    static NodeBuilder CropNode(ko::Format format = ko::FORMAT_NHWC, std::vector<int64_t> offsets = {100, 200})
    {
        // The shapes follow the primary format, while the source keeps the whole format word
        // below. The size input keeps the plain layout, so for ND or a word with a sub-format the
        // two inputs differ in format, and only input 0's may decide how the size is read.
        const ko::Format layout = Vixo::PrimaryFormat(format) == ko::FORMAT_NHWC ? ko::FORMAT_NHWC : ko::FORMAT_NCHW;
        TensorSpec size = RgbSpec(224, 448, layout);
        TensorSpec src = RgbSpec(480, 640, layout);
        src.format = format;
        NodeBuilder builder("Crop");
        // The offsets are the second attribute, after the integer one, and run top then left:
        // {100, 200} is expected back as top_offset 100 and left_offset 200.
        builder.Input(src).Input(size).Output(RgbSpec(224, 448)).IntAttr(2).ListIntAttr(offsets);
        return builder;
    }
    static zu_imc_crop_resize_paste_region OnlyRegion()
    {
        // The checks here are EXPECT because ASSERT cannot be used in a function that returns a
        // value. A missing batch or region therefore gives a zeroed region, and the caller's
        // comparisons fail instead of indexing an empty vector.
        auto batches = mpi_standin::GeometryCallsOf("SetBatchCropResizeParaForGraph");
        EXPECT_EQ(batches.size(), 1U);
        EXPECT_EQ(batches.empty() ? 0U : batches[0].regions.size(), 1U);
        return batches.empty() || batches[0].regions.empty() ? zu_imc_crop_resize_paste_region{}
                                                             : batches[0].regions[0];
    }
};

TEST_F(CropKernelTest, RunsToOneLaunchWithOneUnscaledRegion)
{
    auto node = CropNode().Build();
    auto result = driver_.Run(*node);
    ASSERT_EQ(result.taskResults, std::vector<uint32_t>{0}) << ::testing::PrintToString(ReportLines());
    EXPECT_TRUE(result.workspaceSizes.empty() || result.workspaceSizes[0] == 0);
    EXPECT_TRUE(ReportLines().empty());

    // ElementsAre also fixes order and count: the block dimension is set before the region, and no
    // other method is recorded on the executor.
    EXPECT_THAT(ExecutorMethods(), ElementsAre("SetBlkDimNum", "SetBatchCropResizeParaForGraph"));
    auto batch = mpi_standin::GeometryCallsOf("SetBatchCropResizeParaForGraph")[0];
    EXPECT_EQ(batch.executor, kPasteExecutor);
    EXPECT_EQ(batch.regionNum, 1U);
    EXPECT_EQ(batch.src.picture_address, node->TensorAddress(0));
    EXPECT_EQ(batch.src.picture_width, 640U);
    // Made from the source alone: the destination comes with the region.
    EXPECT_EQ(batch.dst.picture_address, nullptr);
    EXPECT_EQ(batch.dst.picture_width, 0U);
    EXPECT_FALSE(batch.splitIn);

    const zu_imc_crop_resize_paste_region region = OnlyRegion();
    EXPECT_EQ(region.dest_pic_info.picture_address, node->TensorAddress(2));
    EXPECT_EQ(region.dest_pic_info.picture_width, 448U);
    EXPECT_EQ(region.dest_pic_info.picture_height, 224U);
    EXPECT_EQ(region.top_offset, 100U);
    EXPECT_EQ(region.left_offset, 200U);
    EXPECT_EQ(region.crop_width, 448U);
    EXPECT_EQ(region.crop_height, 224U);
    // Resize size, crop size and destination size are all 448 x 224, which is what makes the
    // region unscaled.
    EXPECT_EQ(region.resize_width, 448U);
    EXPECT_EQ(region.resize_height, 224U);
    EXPECT_EQ(region.interpolation, 0U);
    EXPECT_EQ(region.paste_top_offset, 0U);
    EXPECT_EQ(region.reserved, 0U);

    auto builds = CallsOf(CallKind::Build);
    ASSERT_EQ(builds.size(), 1U);
    EXPECT_EQ(builds[0].executor, kPasteExecutor);
    // The cap that applies while the setter leaves the split flag unset; in the Crop rows of
    // args_limit_test.cpp a buffer of 204800 gives a tenth, 20480, cut to 8192.
    EXPECT_EQ(builds[0].argsLimit, 8192U);
    // The builder's split argument is true even though the setter did not set its own flag; the
    // two are separate.
    EXPECT_TRUE(builds[0].split);
    EXPECT_EQ(CallsOf(CallKind::LaunchOne).size(), 1U);
    EXPECT_EQ(mpi_standin::ExecutorsMade(kPasteExecutor), 1U);
    // The log line names left before top, the reverse of the attribute's order.
    EXPECT_FALSE(LogsEndingWith("leftOffset:200, topOffset:100, cropHeight:224, cropWidth:448", DLOG_DEBUG).empty());
}

struct LayoutRow {
    const char* name;
    ko::Format format;
};

// Failure messages name the row.
void PrintTo(const LayoutRow& row, std::ostream* os)
{
    *os << row.name;
}

class CropLayout : public CropKernelTest, public ::testing::WithParamInterface<LayoutRow> {};

// Only NHWC takes the channels-last positions, whatever sub-format its word carries; NCHW and ND take
// positions 2 and 3.
TEST_P(CropLayout, SizeComesFromTheLayoutsPositions)
{
    // Width and height differ so that wrong positions show. In NCHW they sit at 3 and 2; reading
    // the channels-last positions 2 and 1 there would take the height, 224, for the width.
    auto node = CropNode(GetParam().format).Build();
    KernelRun run = RunKernel(*node, "Crop");
    ASSERT_EQ(run.args, 0U) << ::testing::PrintToString(ReportLines());
    ASSERT_EQ(run.cmdlist, 0U);
    const zu_imc_crop_resize_paste_region region = OnlyRegion();
    EXPECT_EQ(region.crop_width, 448U);
    EXPECT_EQ(region.crop_height, 224U);
}

INSTANTIATE_TEST_SUITE_P(Layouts, CropLayout,
                         ::testing::Values(LayoutRow{"NHWC", ko::FORMAT_NHWC}, LayoutRow{"NCHW", ko::FORMAT_NCHW},
                                           LayoutRow{"ND", ko::FORMAT_ND},
                                           LayoutRow{"NHWCWithSubFormat", static_cast<ko::Format>(257)}),
                         [](const ::testing::TestParamInfo<LayoutRow>& info) { return std::string(info.param.name); });

TEST_F(CropKernelTest, OnlyTheFirstTwoOffsetsCountAndEachKeepsItsLow32Bits)
{
    // As 64-bit values, -1 has all low 32 bits set and becomes 4294967295, while 0x100000007 loses
    // bit 32 and becomes 7. The trailing 7 and 9 must leave no trace; the count only has to reach
    // two.
    auto node = CropNode(ko::FORMAT_NHWC, {-1, 0x100000007LL, 7, 9}).Build();
    KernelRun run = RunKernel(*node, "Crop");
    ASSERT_EQ(run.cmdlist, 0U) << ::testing::PrintToString(ReportLines());
    const zu_imc_crop_resize_paste_region region = OnlyRegion();
    EXPECT_EQ(region.top_offset, 4294967295U);
    EXPECT_EQ(region.left_offset, 7U);
}

struct RefusalRow {
    const char* name;
    // Runs on the finished node, so each row breaks one thing in an otherwise valid request. A
    // plain function pointer takes only lambdas without captures.
    void (*spoil)(Node& node);
    std::vector<std::string> reports;  // in order, the last one the kernel's
};

// Failure messages name the row.
void PrintTo(const RefusalRow& row, std::ostream* os)
{
    *os << row.name;
}

// The node's storage shape of input 1 with only `rank` dimensions.
void CutSizeRank(Node& node, size_t rank)
{
    node.TensorAt(1).storageShape.MutableStorageShape().SetDimNum(rank);
}

const std::vector<RefusalRow>& RefusalRows()
{
    // The first report names the cause and the last is the kernel's own. With rank 2 only
    // dimensions 0 and 1 remain, while the NHWC width is at position 2, hence "dimension 2 is
    // needed".
    static const std::vector<RefusalRow> rows = {
        {"InputOneMissing", [](Node& node) { node.TaskSlots()[1] = nullptr; },
         {"EN0003 param=input1Tensor", "EN9999 Get Crop Resize info fail."}},
        {"SizeShapeStopsBeforeTheWidth", [](Node& node) { CutSizeRank(node, 2); },
         {"EN0001 value=2 param=input1Shape reason=Crop size input has 2 dimensions, dimension 2 is needed.",
          "EN9999 Get Crop Resize info fail."}},
    };
    return rows;
}

class CropRefusal : public CropKernelTest, public ::testing::WithParamInterface<RefusalRow> {};

TEST_P(CropRefusal, FailsWithItsReportsAndMakesNoExecutor)
{
    auto node = CropNode().Build();
    GetParam().spoil(*node);
    KernelRun run = RunKernel(*node, "Crop");
    // The refusal comes from the argument step, before an executor is made, so there is none to
    // destroy either.
    EXPECT_EQ(run.args, 0xFFFFFFFFU);
    EXPECT_EQ(ReportLines(), GetParam().reports);
    EXPECT_EQ(mpi_standin::ExecutorsMade(kPasteExecutor), 0U);
}

INSTANTIATE_TEST_SUITE_P(Crop, CropRefusal, ::testing::ValuesIn(RefusalRows()),
                         [](const ::testing::TestParamInfo<RefusalRow>& info) { return std::string(info.param.name); });

// A node with a single input: slot 1 of the task context then holds that input's tensor-data record,
// which must not be taken for input 1.
TEST_F(CropKernelTest, TensorDataRecordBeyondTheInputsIsNoSizeInput)
{
    auto node = NodeBuilder("Crop").Input(RgbSpec(480, 640)).Output(RgbSpec(224, 448)).IntAttr(2).ListIntAttr({1, 2}).Build();
    // Proves the trap is set: were slot 1 null, this would only repeat the InputOneMissing row.
    // The expected reports are the same as for a missing input.
    ASSERT_NE(node->TaskContext()->GetInput(1), nullptr);
    KernelRun run = RunKernel(*node, "Crop");
    EXPECT_EQ(run.args, 0xFFFFFFFFU);
    EXPECT_THAT(ReportLines(), ElementsAre("EN0003 param=input1Tensor", "EN9999 Get Crop Resize info fail."));
}

TEST_F(CropKernelTest, OffsetListsThatCannotBeReadAreRefused)
{
    {
        SCOPED_TRACE("one offset");
        auto node = CropNode(ko::FORMAT_NHWC, {5}).Build();
        EXPECT_EQ(RunKernel(*node, "Crop").args, 0xFFFFFFFFU);
        EXPECT_THAT(ReportLines(), ElementsAre("EN0001 value=1 param=Crop Offset Size reason=Crop offset size [1] should be >= 2",
                                               "EN9999 Get Crop Resize info fail."));
    }
    // Reports pile up until cleared; without this the second case would also see the two lines of
    // the first.
    ClearRecorded();
    {
        SCOPED_TRACE("no offsets attribute");
        NodeBuilder builder("Crop");
        // AbsentAttr takes the place where CropNode puts the offsets, so the read itself fails and
        // adds a report of its own between the cause and the kernel's last line.
        builder.Input(RgbSpec(480, 640)).Input(RgbSpec(224, 448)).Output(RgbSpec(224, 448)).IntAttr(2).AbsentAttr();
        auto node = builder.Build();
        EXPECT_EQ(RunKernel(*node, "Crop").args, 0xFFFFFFFFU);
        EXPECT_THAT(ReportLines(), ElementsAre("EN0003 param=attrPointer", "EN9999 Get Crop offset(ListIntAttr) fail.",
                                               "EN9999 Get Crop Resize info fail."));
    }
}

TEST_F(CropKernelTest, StaticDescriptorHasNoSizeInputToRead)
{
    // Both input shapes are described here in full, yet the kernel still refuses: it looks for the
    // size input through a context, which this descriptor does not give it, as the "param=context"
    // report shows.
    auto op = std::make_shared<ko::OpDesc>("crop_node", "Crop");
    op->AddInputDesc(ko::KoTensorDesc(ko::KoShape({1, 480, 640, 3}), ko::FORMAT_NHWC, ko::DT_UINT8));
    op->AddInputDesc(ko::KoTensorDesc(ko::KoShape({1, 224, 448, 3}), ko::FORMAT_NHWC, ko::DT_UINT8));
    op->AddOutputDesc(ko::KoTensorDesc(ko::KoShape({1, 224, 448, 3}), ko::FORMAT_NHWC, ko::DT_UINT8));
    auto desc = std::make_shared<Vixo::StaticGraphOpsDesc>(
        op, std::vector<void*>{Addr(0x1000), Addr(0x2000),
                               Addr(0x3000)});
    auto kernel = Vixo::VixoKernelRegister::Instance().GetVixoKernel("Crop");
    ASSERT_NE(kernel, nullptr);
    std::shared_ptr<Vixo::VixoOpsDesc> base = desc;
    EXPECT_EQ(kernel->BuildVixoArgs(base), 0xFFFFFFFFU);
    EXPECT_THAT(ReportLines(), ElementsAre("EN0003 param=context", "EN9999 Get Crop Resize info fail."));
}

TEST_F(CropKernelTest, RefusedRegionStopsBeforeTheBuilder)
{
    mpi_standin::ScriptGeometry("SetBatchCropResizeParaForGraph", false);
    auto node = CropNode().Build();
    // The argument step has already succeeded by the time the scripted setter fails, so the
    // failure appears in the command-list result.
    KernelRun run = RunKernel(*node, "Crop");
    EXPECT_EQ(run.cmdlist, 0xFFFFFFFFU);
    EXPECT_THAT(ReportLines(), ElementsAre("EN9999 Set crop resize user para fail, please check."));
    EXPECT_TRUE(CallsOf(CallKind::Build).empty());
    // The executor exists before the setter is called, so this early return has to destroy it as
    // well.
    EXPECT_EQ(mpi_standin::ExecutorsDestroyed(kPasteExecutor), 1U);
}

TEST_F(CropKernelTest, MissingProcessorAndFailingBuilder)
{
    {
        SCOPED_TRACE("no processor");
        mpi_standin::SetProcessorAvailable(false);
        auto node = CropNode().Build();
        EXPECT_EQ(RunKernel(*node, "Crop").cmdlist, 0xFFFFFFFFU);
        EXPECT_THAT(ReportLines(), ElementsAre("EN9999 imcProcessor_ is nullptr"));
        EXPECT_EQ(mpi_standin::ExecutorsMade(kPasteExecutor), 0U);
    }
    // The next case must reach the builder, so after this call the processor has to be available
    // again and the earlier report gone.
    ClearRecorded();
    {
        SCOPED_TRACE("builder fails");
        mpi_standin::BuildScript script;
        script.result = 0x7005;
        mpi_standin::ScriptBuild(script);
        auto node = CropNode().Build();
        // The builder's code comes back unchanged, not turned into 0xFFFFFFFF, and the kernel adds
        // no report of its own.
        EXPECT_EQ(RunKernel(*node, "Crop").cmdlist, 0x7005U);
        EXPECT_TRUE(ReportLines().empty());
        // Reads 1 after a failed build, just as args_limit_test.cpp expects after a successful
        // one.
        EXPECT_EQ(info_.sqeNum, 1U);
    }
}

}  // namespace
}  // namespace vixo_test
