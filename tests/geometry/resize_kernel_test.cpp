// The resize family: interpolation by op type and keyword, the unsplit road up to 4096 pixels of
// destination width and the split road beyond it, and their refusals.

#include <gmock/gmock.h>

#include "framework/StaticGraphOpsDesc.h"
#include "framework/VixoKernelRegister.h"
#include "geometry_fixture.h"

namespace vixo_test {
namespace {

using ::testing::ElementsAre;
using mpi_standin::CallKind;

// Runs the resize op types through two roads and checks which executor, setter and builder
// arguments each one gets. The op type, or its keyword where it reads one, fixes the interpolation
// code during the args step, and a bad keyword or op type fails there. In the cmdlist step the
// destination width picks the road: up to 4096 pixels the paste executor gets one setter call,
// beyond that the split executor gets its parameters and then a source resolution check. Both
// roads end in the builder, whose result becomes the kernel's result. Tests that compare records
// per round clear them first.
class ResizeKernelTest : public GeometryTest {
protected:
    // Source 640 x 480 into a destination `width` wide and 240 high.
    static NodeBuilder WideNode(int64_t width, int64_t srcWidth = 640)
    {
        NodeBuilder builder("ResizeBilinearV2");
        builder.Input(RgbSpec(480, srcWidth)).Output(RgbSpec(240, width));
        return builder;
    }
    // "Resize" reads string attribute 4, "ResizeV2" string attribute 0.
    static NodeBuilder KeywordNode(const std::string& opType, const std::string& keyword)
    {
        NodeBuilder builder(opType);
        builder.Input(RgbSpec(480, 640)).Output(RgbSpec(240, 320));
        // The four fillers occupy attributes 0 to 3. A kernel that read one of them instead of
        // attribute 4 would meet "wrong" and refuse it, so a passing run proves the position.
        if (opType == "Resize") {
            builder.StringAttr("wrong").StringAttr("wrong").StringAttr("wrong").StringAttr("wrong");
        }
        builder.StringAttr(keyword);
        return builder;
    }
};

struct InterpolationRow {
    const char* op;
    const char* keyword;  // null: the op type reads none
    // Codes seen in the table are 0 for linear and bilinear, 1 for nearest and 2 for cubic.
    uint32_t code;
};

// Failure messages name the row.
void PrintTo(const InterpolationRow& row, std::ostream* os)
{
    *os << row.op;
}

class ResizeInterpolation : public ResizeKernelTest, public ::testing::WithParamInterface<InterpolationRow> {};

TEST_P(ResizeInterpolation, UnsplitRoadCarriesTheCode)
{
    const InterpolationRow& row = GetParam();
    // Op types without a keyword are built with no attributes at all, which shows that they take
    // the code from the op type alone.
    auto node = row.keyword == nullptr ? NodeFor(row.op).NoAttrs().Build() : KeywordNode(row.op, row.keyword).Build();
    auto result = driver_.Run(*node);
    ASSERT_EQ(result.taskResults, std::vector<uint32_t>{0}) << ::testing::PrintToString(ReportLines());
    EXPECT_TRUE(ReportLines().empty());
    auto setters = mpi_standin::GeometryCallsOf("SetResizeParaForGraph");
    ASSERT_EQ(setters.size(), 1U);
    EXPECT_EQ(setters[0].executor, kPasteExecutor);
    EXPECT_EQ(setters[0].interpolation, row.code);
    // fx and fy are 0.0 for every interpolation; the target size reaches the setter through the
    // destination picture.
    EXPECT_EQ(setters[0].fx, 0.0);
    EXPECT_EQ(setters[0].fy, 0.0);
    EXPECT_EQ(setters[0].src.picture_address, node->TensorAddress(0));
    EXPECT_EQ(setters[0].dst.picture_address, node->TensorAddress(1));
    EXPECT_EQ(setters[0].dst.picture_width, 320U);
    // An exact match: the unsplit road makes no other executor call, not even one for the block
    // layout.
    EXPECT_THAT(ExecutorMethods(), ElementsAre("SetResizeParaForGraph"));
    auto builds = CallsOf(CallKind::Build);
    ASSERT_EQ(builds.size(), 1U);
    EXPECT_EQ(builds[0].argsLimit, 20480U);
    EXPECT_FALSE(builds[0].split);
    EXPECT_FALSE(LogsEndingWith("The interpolation_ value is " + std::to_string(row.code), DLOG_DEBUG).empty());
}

// The two keyword op types differ in one word: "Resize" says "linear" where "ResizeV2" says
// "bilinear", and both give 0.
INSTANTIATE_TEST_SUITE_P(
    Resize, ResizeInterpolation,
    ::testing::Values(InterpolationRow{"Resize", "linear", 0}, InterpolationRow{"Resize", "nearest", 1},
                      InterpolationRow{"Resize", "cubic", 2}, InterpolationRow{"ResizeV2", "bilinear", 0},
                      InterpolationRow{"ResizeV2", "nearest", 1}, InterpolationRow{"ResizeV2", "cubic", 2},
                      InterpolationRow{"ResizeBilinearV2", nullptr, 0},
                      InterpolationRow{"ResizeNearestNeighborV2", nullptr, 1},
                      InterpolationRow{"ResizeBicubic", nullptr, 2}),
    [](const ::testing::TestParamInfo<InterpolationRow>& info) {
        // Test names must be unique, and an op type such as "Resize" fills three rows, so the
        // keyword is added where there is one.
        return std::string(info.param.op) + (info.param.keyword == nullptr ? "" : std::string("_") + info.param.keyword);
    });

TEST_F(ResizeKernelTest, KeywordsOutsideTheOpTypesSetAreRefused)
{
    // Each op type accepts only its own words, so "bilinear" fails for "Resize" and "linear" for
    // "ResizeV2". Case counts too: "Nearest" is not "nearest".
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"Resize", "bilinear"}, {"ResizeV2", "linear"}, {"Resize", "Nearest"}, {"ResizeV2", ""}};
    for (const auto& [op, keyword] : refused) {
        SCOPED_TRACE(op + " " + keyword);
        ClearRecorded();
        auto node = KeywordNode(op, keyword).Build();
        EXPECT_EQ(RunKernel(*node, op).args, 0xFFFFFFFFU);
        EXPECT_THAT(ReportLines(), ElementsAre("EN0001 value=" + keyword +
                                               " param=interpolationMode reason=Invalid interpolation mode [" +
                                               keyword + "] for op type [" + op + "]."));
    }
}

TEST_F(ResizeKernelTest, MissingKeywordAttributeAndForeignOpType)
{
    {
        SCOPED_TRACE("no attribute 4");
        auto node = NodeFor("Resize").NoAttrs().Build();
        EXPECT_EQ(RunKernel(*node, "Resize").args, 0xFFFFFFFFU);
        // The first line comes from the attribute getter, the second from the kernel that called
        // it.
        EXPECT_THAT(ReportLines(),
                    ElementsAre("EN0003 param=runtimeAttrPtr", "EN9999 Get resize interpolation Attr failed."));
    }
    ClearRecorded();
    {
        SCOPED_TRACE("node of another op type");
        // The second argument of RunKernel picks the kernel, while the node keeps its own op type.
        // The report names "ResizeArea", so the kernel goes by the node's type and not by the name
        // it was made under.
        auto other = NodeBuilder("ResizeArea").Input(RgbSpec(480, 640)).Output(RgbSpec(240, 320)).Build();
        EXPECT_EQ(RunKernel(*other, "Resize").args, 0xFFFFFFFFU);
        EXPECT_THAT(ReportLines(), ElementsAre("EN0001 value=ResizeArea param=resizeOpType reason=Invalid op type "
                                               "[ResizeArea], please check."));
    }
}

// The static descriptor answers the string query with its default: the keyword stays empty.
TEST_F(ResizeKernelTest, StaticDescriptorLeavesTheKeywordEmpty)
{
    auto op = std::make_shared<ko::OpDesc>("resize_node", "Resize");
    op->AddInputDesc(ko::KoTensorDesc(ko::KoShape({1, 480, 640, 3}), ko::FORMAT_NHWC, ko::DT_UINT8));
    op->AddOutputDesc(ko::KoTensorDesc(ko::KoShape({1, 240, 320, 3}), ko::FORMAT_NHWC, ko::DT_UINT8));
    // RunKernel works on runtime nodes, so the descriptor is put together by hand, with one
    // made-up address for the input and one for the output, and BuildVixoArgs is called directly.
    std::shared_ptr<Vixo::VixoOpsDesc> desc = std::make_shared<Vixo::StaticGraphOpsDesc>(
        op, std::vector<void*>{Addr(0x1000), Addr(0x2000)});
    auto kernel = Vixo::VixoKernelRegister::Instance().GetVixoKernel("Resize");
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(kernel->BuildVixoArgs(desc), 0xFFFFFFFFU);
    // An attribute absent from a runtime node gives EN0003 from the getter. Here the query itself
    // does not fail, so the refusal comes later, from the keyword check, as a single EN0001 line.
    EXPECT_THAT(ReportLines(), ElementsAre("EN0001 value= param=interpolationMode reason=Invalid interpolation mode [] "
                                           "for op type [Resize]."));
}

struct WidthRow {
    int64_t width;
    // The builder's limit is a tenth of this size on both roads: 204800 gives 20480 and 100000
    // gives 10000.
    uint32_t argsSize;
    const char* executor;
    bool split;
    uint32_t limit;
};

class ResizeRoad : public ResizeKernelTest, public ::testing::WithParamInterface<WidthRow> {};

TEST_P(ResizeRoad, DestinationWidthChoosesTheRoad)
{
    const WidthRow& row = GetParam();
    auto node = WideNode(row.width).Build();
    KernelRun run = RunKernel(*node, "ResizeBilinearV2", row.argsSize);
    ASSERT_EQ(run.cmdlist, 0U) << ::testing::PrintToString(ReportLines());
    auto builds = CallsOf(CallKind::Build);
    ASSERT_EQ(builds.size(), 1U);
    EXPECT_EQ(builds[0].executor, row.executor);
    EXPECT_EQ(builds[0].split, row.split);
    EXPECT_EQ(builds[0].argsLimit, row.limit);
    EXPECT_EQ(builds[0].dst.picture_width, static_cast<uint32_t>(row.width));
    if (row.split) {
        // The order matters: the parameters are set before the source resolution is checked. The
        // next line confirms that the other road's executor is not even created.
        EXPECT_THAT(ExecutorMethods(), ElementsAre("SetUserPara", "CheckSplitSrcPicResolution"));
        EXPECT_EQ(mpi_standin::ExecutorsMade(kPasteExecutor), 0U);
    } else {
        EXPECT_THAT(ExecutorMethods(), ElementsAre("SetResizeParaForGraph"));
        EXPECT_EQ(mpi_standin::ExecutorsMade(kSplitExecutor), 0U);
    }
}

// 4096 is the last unsplit width and 4097 the first split one, while 32768 is the widest that
// passes the picture checks. The last two rows repeat both roads with another args size.
INSTANTIATE_TEST_SUITE_P(Widths, ResizeRoad,
                         ::testing::Values(WidthRow{4096, 204800, kPasteExecutor, false, 20480},
                                           WidthRow{4097, 204800, kSplitExecutor, true, 20480},
                                           WidthRow{32768, 204800, kSplitExecutor, true, 20480},
                                           WidthRow{320, 100000, kPasteExecutor, false, 10000},
                                           WidthRow{8000, 100000, kSplitExecutor, true, 10000}),
                         [](const ::testing::TestParamInfo<WidthRow>& info) {
                             return std::to_string(info.param.width) + "_" + std::to_string(info.param.argsSize);
                         });

TEST_F(ResizeKernelTest, SplitRoadCarriesTheInterpolation)
{
    NodeBuilder builder("ResizeV2");
    // A width of 5000 forces the split road, and "cubic" gives code 2, which differs from the
    // default 0 and so must really have been carried over.
    builder.Input(RgbSpec(480, 640)).Output(RgbSpec(240, 5000)).StringAttr("cubic");
    auto node = builder.Build();
    ASSERT_EQ(RunKernel(*node, "ResizeV2").cmdlist, 0U) << ::testing::PrintToString(ReportLines());
    auto setters = mpi_standin::GeometryCallsOf("SetUserPara");
    ASSERT_EQ(setters.size(), 1U);
    EXPECT_EQ(setters[0].executor, kSplitExecutor);
    EXPECT_EQ(setters[0].interpolation, 2U);
    EXPECT_EQ(setters[0].src.picture_address, node->TensorAddress(0));
    EXPECT_EQ(setters[0].dst.picture_address, node->TensorAddress(1));
}

TEST_F(ResizeKernelTest, WidePicturesOutsideTheThirtyTwoKChecksMakeNoExecutor)
{
    // Each pair is destination width, then source width. In the first the destination is one pixel
    // over 32768; in the second the source is too wide. Both destinations exceed 4096, so both
    // runs take the split road.
    for (auto widths : {std::pair<int64_t, int64_t>{32769, 640}, {5000, 40000}}) {
        SCOPED_TRACE(widths.first);
        ClearRecorded();
        auto node = WideNode(widths.first, widths.second).Build();
        EXPECT_EQ(RunKernel(*node, "ResizeBilinearV2").cmdlist, 0xFFFFFFFFU);
        auto reports = ReportLines();
        ASSERT_EQ(reports.size(), 1U) << ::testing::PrintToString(reports);
        EXPECT_THAT(reports[0], ::testing::StartsWith("EN0001 value=" +
                                                      std::to_string(std::max(widths.first, widths.second)) +
                                                      " param=pic width"));
        EXPECT_EQ(mpi_standin::ExecutorsMade(kSplitExecutor), 0U);
        EXPECT_TRUE(CallsOf(CallKind::Build).empty());
    }
}

TEST_F(ResizeKernelTest, RefusingExecutorsStopBeforeTheBuilder)
{
    const std::vector<std::pair<int64_t, std::pair<std::string, std::string>>> rows = {
        {320, {"SetResizeParaForGraph", "EN9999 Set resize user para fail, please check."}},
        {5000, {"CheckSplitSrcPicResolution", "EN9999 Set resize split user para fail, please check."}}};
    for (const auto& [width, refusal] : rows) {
        SCOPED_TRACE(refusal.first);
        ClearRecorded();
        mpi_standin::ScriptGeometry(refusal.first, false);
        auto node = WideNode(width).Build();
        EXPECT_EQ(RunKernel(*node, "ResizeBilinearV2").cmdlist, 0xFFFFFFFFU);
        EXPECT_THAT(ReportLines(), ElementsAre(refusal.second));
        EXPECT_TRUE(CallsOf(CallKind::Build).empty());
    }
}

TEST_F(ResizeKernelTest, FailingBuilderPassesItsResultOn)
{
    mpi_standin::BuildScript script;
    // Any value other than 0 and the kernels' own 0xFFFFFFFF would do; it shows that the builder's
    // code comes back unchanged.
    script.result = 0x7005;
    mpi_standin::ScriptBuild(script);
    for (int64_t width : {320, 5000}) {
        auto node = WideNode(width).Build();
        EXPECT_EQ(RunKernel(*node, "ResizeBilinearV2").cmdlist, 0x7005U);
    }
    // The loop does not clear the records, so this covers both roads: the kernel adds no report
    // for a builder failure.
    EXPECT_TRUE(ReportLines().empty());
}

}  // namespace
}  // namespace vixo_test
