// "ImgCrop": the crop region from the pixel box, the exact input sizes and the box index, the 32k
// picture checks before the crop setter, and the processor check.

#include <gmock/gmock.h>

#include "geometry_fixture.h"

namespace vixo_test {
namespace {

using ::testing::ElementsAre;
using mpi_standin::CallKind;

// Builds an "ImgCrop" node, runs its kernel and compares the recorded executor calls, builder
// calls and report lines. Faults in the box or its index show in the args result, before an
// executor is made. An oversized picture, a refusing setter or an unavailable processor show in
// the cmdlist result. Box and index are host arrays of the fixture that the node refers to, so a
// test can change them to steer the run. Tests that run the kernel more than once clear the
// records between runs, because the checks count calls and compare whole report lists.
class ImgCropKernelTest : public GeometryTest {
protected:
    // A count other than one is a non-fatal failure, so the function goes on. The empty check then
    // keeps crops[0] from indexing an empty vector and hands back a zeroed region.
    static zu_imc_crop_region_info OnlyCrop()
    {
        auto crops = mpi_standin::GeometryCallsOf("SetCropParaForSplit");
        EXPECT_EQ(crops.size(), 1U);
        return crops.empty() ? zu_imc_crop_region_info{} : crops[0].crop;
    }
};

TEST_F(ImgCropKernelTest, PixelBoxRunsToOneLaunch)
{
    auto node = NodeFor("ImgCrop").Build();
    auto result = driver_.Run(*node);
    ASSERT_EQ(result.taskResults, std::vector<uint32_t>{0}) << ::testing::PrintToString(ReportLines());
    EXPECT_TRUE(ReportLines().empty());
    EXPECT_THAT(ExecutorMethods(), ElementsAre("SetBlkDimNum", "SetCropParaForSplit"));
    auto call = mpi_standin::GeometryCallsOf("SetCropParaForSplit")[0];
    EXPECT_EQ(call.src.picture_address, node->TensorAddress(0));
    // The setter's own destination stays null: the output picture travels inside the crop region,
    // as dest_pic_info. Its address is tensor 3, after the picture, the box and the box index.
    EXPECT_EQ(call.dst.picture_address, nullptr);
    EXPECT_FALSE(call.splitIn);
    const zu_imc_crop_region_info crop = OnlyCrop();
    EXPECT_EQ(crop.dest_pic_info.picture_address, node->TensorAddress(3));
    EXPECT_EQ(crop.dest_pic_info.picture_width, 100U);
    EXPECT_EQ(crop.left_offset, 10U);
    EXPECT_EQ(crop.top_offset, 20U);
    EXPECT_EQ(crop.crop_width, 100U);
    EXPECT_EQ(crop.crop_height, 200U);
    auto builds = CallsOf(CallKind::Build);
    ASSERT_EQ(builds.size(), 1U);
    EXPECT_EQ(builds[0].argsLimit, 8192U);
    EXPECT_TRUE(builds[0].split);
    EXPECT_FALSE(LogsEndingWith("leftOffset:10, topOffset:20, cropHeight:200, cropWidth:100", DLOG_DEBUG).empty());
}

TEST_F(ImgCropKernelTest, SizesWrapInThirtyTwoBits)
{
    // Width is element 2 minus element 0 and height is element 3 minus element 1, kept as unsigned
    // 32-bit values. 90 - 100 = -10 becomes 4294967286, and INT32_MAX - INT32_MIN becomes
    // 4294967295; both heights are 10 - 0.
    const int32_t boxes[][4] = {{100, 0, 90, 10}, {INT32_MIN, 0, INT32_MAX, 10}};
    const uint32_t widths[] = {4294967286U, 4294967295U};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // Without this the second round would find two setter calls and OnlyCrop would fail its
        // count.
        ClearRecorded();
        std::copy(std::begin(boxes[i]), std::end(boxes[i]), imgBox_);
        auto node = NodeFor("ImgCrop").Build();
        ASSERT_EQ(RunKernel(*node, "ImgCrop").cmdlist, 0U) << ::testing::PrintToString(ReportLines());
        EXPECT_EQ(OnlyCrop().crop_width, widths[i]);
        EXPECT_EQ(OnlyCrop().crop_height, 10U);
    }
}

struct ImgCropRefusalRow {
    const char* name;
    // A plain function pointer takes only lambdas without captures, so the fixture's index array
    // has to come in as a parameter.
    void (*spoil)(Node& node, int32_t* boxIndex);
    std::vector<std::string> reports;
};

// Failure messages name the row.
void PrintTo(const ImgCropRefusalRow& row, std::ostream* os)
{
    *os << row.name;
}

const std::vector<ImgCropRefusalRow>& RefusalRows()
{
    // One box is four int32 values, 16 bytes, so 32 stands for two boxes and 12 for three values;
    // one index is 4 bytes. Each row expects the specific report first and the caller's "Get Crop
    // info fail." second. Slots and tensors are numbered like the inputs: 1 is the box, 2 the
    // index.
    static const std::vector<ImgCropRefusalRow> rows = {
        {"BoxMissing", [](Node& node, int32_t*) { node.TaskSlots()[1] = nullptr; },
         {"EN0003 param=boxTensor", "EN9999 Get Crop info fail."}},
        {"BoxIndexMissing", [](Node& node, int32_t*) { node.TaskSlots()[2] = nullptr; },
         {"EN0003 param=boxIndexTensor", "EN9999 Get Crop info fail."}},
        {"BoxDataMissing", [](Node& node, int32_t*) { node.TensorAt(1).tensorData.addr = nullptr; },
         {"EN0003 param=boxData", "EN9999 Get Crop info fail."}},
        {"BoxIndexDataMissing", [](Node& node, int32_t*) { node.TensorAt(2).tensorData.addr = nullptr; },
         {"EN0003 param=boxIndexData", "EN9999 Get Crop info fail."}},
        {"TwoBoxes", [](Node& node, int32_t*) { node.TensorAt(1).tensorData.size = 32; },
         {"EN9999 only support boxTensor size be 16, current is 32", "EN9999 Get Crop info fail."}},
        {"ShortBox", [](Node& node, int32_t*) { node.TensorAt(1).tensorData.size = 12; },
         {"EN9999 only support boxTensor size be 16, current is 12", "EN9999 Get Crop info fail."}},
        {"TwoIndexes", [](Node& node, int32_t*) { node.TensorAt(2).tensorData.size = 8; },
         {"EN9999 only support boxIndexTensor size be 4, current is 8", "EN9999 Get Crop info fail."}},
        {"OtherSourcePicture", [](Node&, int32_t* boxIndex) { *boxIndex = 1; },
         {"EN9999 only support crop for source picture 0, current is 1", "EN9999 Get Crop info fail."}},
    };
    return rows;
}

class ImgCropRefusal : public ImgCropKernelTest, public ::testing::WithParamInterface<ImgCropRefusalRow> {};

TEST_P(ImgCropRefusal, FailsWithItsReportsAndMakesNoExecutor)
{
    auto node = NodeFor("ImgCrop").Build();
    // Spoiling comes after Build, since the rows edit the finished node's slots and tensors or the
    // array behind the index.
    GetParam().spoil(*node, imgBoxIndex_);
    EXPECT_EQ(RunKernel(*node, "ImgCrop").args, 0xFFFFFFFFU);
    EXPECT_EQ(ReportLines(), GetParam().reports);
    EXPECT_EQ(mpi_standin::ExecutorsMade(kPasteExecutor), 0U);
}

INSTANTIATE_TEST_SUITE_P(ImgCrop, ImgCropRefusal, ::testing::ValuesIn(RefusalRows()),
                         [](const ::testing::TestParamInfo<ImgCropRefusalRow>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ImgCropKernelTest, PictureChecksRunBeforeTheCropSetter)
{
    NodeBuilder builder("ImgCrop");
    // RgbSpec takes height before width, so the source is 40000 pixels wide and only 16 high.
    builder.Input(RgbSpec(16, 40000))
        .Input(HostSpec(imgBox_, {4}, ko::DT_INT32))
        .Input(HostSpec(imgBoxIndex_, {1}, ko::DT_INT32))
        .Output(RgbSpec(200, 100))
        .StringAttr("HWC");
    auto node = builder.Build();
    EXPECT_EQ(RunKernel(*node, "ImgCrop").cmdlist, 0xFFFFFFFFU);
    auto reports = ReportLines();
    ASSERT_EQ(reports.size(), 2U) << ::testing::PrintToString(reports);
    // Only the start is compared, so the reason text may change without breaking the test.
    EXPECT_THAT(reports[0], ::testing::StartsWith("EN0001 value=40000 param=pic width"));
    EXPECT_EQ(reports[1], "EN9999 Check crop pic info and crop params fail, please check.");
    EXPECT_TRUE(mpi_standin::GeometryCallsOf("SetCropParaForSplit").empty());
    EXPECT_TRUE(CallsOf(CallKind::Build).empty());
}

TEST_F(ImgCropKernelTest, RefusedCropAndMissingProcessor)
{
    {
        SCOPED_TRACE("crop setter refuses");
        mpi_standin::ScriptGeometry("SetCropParaForSplit", false);
        auto node = NodeFor("ImgCrop").Build();
        EXPECT_EQ(RunKernel(*node, "ImgCrop").cmdlist, 0xFFFFFFFFU);
        // The caller's line stands alone here because the picture checks pass and add no report of
        // their own.
        EXPECT_THAT(ReportLines(), ElementsAre("EN9999 Check crop pic info and crop params fail, please check."));
        EXPECT_TRUE(CallsOf(CallKind::Build).empty());
    }
    // ElementsAre matches the whole list, so the first block's report must be gone before the
    // second run.
    ClearRecorded();
    {
        SCOPED_TRACE("no processor");
        mpi_standin::SetProcessorAvailable(false);
        auto node = NodeFor("ImgCrop").Build();
        EXPECT_EQ(RunKernel(*node, "ImgCrop").cmdlist, 0xFFFFFFFFU);
        EXPECT_THAT(ReportLines(), ElementsAre("EN0003 param=imcProcessor_"));
        EXPECT_EQ(mpi_standin::ExecutorsMade(kPasteExecutor), 0U);
    }
}

}  // namespace
}  // namespace vixo_test
