// "CropAndResize" and "CropAndResizeV2": the regions made from normalised boxes (single rounding,
// saturating conversion), the crop sizes, the method, box indexes, short or missing inputs, and the
// batch bounds.

#include <gmock/gmock.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "geometry/SaturatingConvert.h"
#include "geometry_fixture.h"

namespace vixo_test {
namespace {

using ::testing::ElementsAre;
using mpi_standin::CallKind;

// Turns a bit pattern into the float it encodes. memcpy keeps this defined where a pointer cast
// would break the aliasing rule, and the box table can then give an exact bit pattern where the
// last bit decides the result.
float FloatOfBits(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

class CropResizeKernelTest : public GeometryTest {
protected:
    // Hands back the regions of the one batch setter call a run should make. The count check is an
    // EXPECT because ASSERT cannot be used in a function that returns a value. With no call
    // recorded it returns an empty list, so the callers' own ASSERT on the size stops the test
    // before they index into it.
    static std::vector<zu_imc_crop_resize_paste_region> BatchRegions()
    {
        auto batches = mpi_standin::GeometryCallsOf("SetBatchCropResizeParaForGraph");
        EXPECT_EQ(batches.size(), 1U);
        return batches.empty() ? std::vector<zu_imc_crop_resize_paste_region>{} : batches[0].regions;
    }
};

class CropResizeOps : public CropResizeKernelTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(CropResizeOps, WholePictureBoxRunsToOneLaunch)
{
    // Crop sizes are height, width pairs: 1080 comes first here and ends up as resize_height
    // below.
    cropSize_ = {1080, 1920};
    auto node = NodeFor(GetParam()).Build();
    auto result = driver_.Run(*node);
    ASSERT_EQ(result.taskResults, std::vector<uint32_t>{0}) << ::testing::PrintToString(ReportLines());
    EXPECT_TRUE(ReportLines().empty());
    EXPECT_THAT(ExecutorMethods(), ElementsAre("SetBlkDimNum", "SetBatchCropResizeParaForGraph"));
    auto batch = mpi_standin::GeometryCallsOf("SetBatchCropResizeParaForGraph")[0];
    EXPECT_EQ(batch.src.picture_address, node->TensorAddress(0));
    EXPECT_EQ(batch.src.picture_width, 1920U);
    // The batch as a whole has no destination picture; each region carries its own in
    // dest_pic_info.
    EXPECT_EQ(batch.dst.picture_address, nullptr);
    ASSERT_EQ(batch.regionNum, 1U);
    const zu_imc_crop_resize_paste_region& region = batch.regions[0];
    // Tensors 0 to 3 are the inputs (picture, boxes, box indexes, crop sizes), so the output of
    // box i is tensor 4 + i.
    EXPECT_EQ(region.dest_pic_info.picture_address, node->TensorAddress(4));
    EXPECT_EQ(region.left_offset, 0U);
    EXPECT_EQ(region.top_offset, 0U);
    EXPECT_EQ(region.crop_width, 1920U);
    EXPECT_EQ(region.crop_height, 1080U);
    EXPECT_EQ(region.resize_width, 1920U);
    EXPECT_EQ(region.resize_height, 1080U);
    EXPECT_EQ(region.interpolation, 0U);
    auto builds = CallsOf(CallKind::Build);
    ASSERT_EQ(builds.size(), 1U);
    // 8192 is the limit that goes with a split flag left unset by the setter; with the flag set
    // and a full-size argument buffer it would be 20480. The builder's own split argument is true
    // in both cases.
    EXPECT_EQ(builds[0].argsLimit, 8192U);
    EXPECT_TRUE(builds[0].split);
    EXPECT_EQ(CallsOf(CallKind::LaunchOne).size(), 1U);
}

INSTANTIATE_TEST_SUITE_P(BothOpTypes, CropResizeOps, ::testing::Values("CropAndResize", "CropAndResizeV2"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// One box and the region expected from it. Left is x1 * 1920 and top is y1 * 1080, while width and
// height are the far edge less that start. Quarter, for example, gives left 0.25 * 1920 = 480 and
// width 0.75 * 1920 - 480 = 960.
struct BoxRow {
    const char* name;
    std::vector<float> box;  // y1, x1, y2, x2
    uint32_t left;
    uint32_t top;
    uint32_t width;
    uint32_t height;
};

// Failure messages name the row.
void PrintTo(const BoxRow& row, std::ostream* os)
{
    *os << row.name;
}

class CropResizeBox : public CropResizeKernelTest, public ::testing::WithParamInterface<BoxRow> {};

// Source 1920 x 1080.
TEST_P(CropResizeBox, RegionFollowsFromTheBoxInSinglePrecision)
{
    // NodeFor takes just the op name, so a test shapes the inputs through the fixture's fields and
    // sets them before that call.
    boxes_ = GetParam().box;
    auto node = NodeFor("CropAndResize").Build();
    KernelRun run = RunKernel(*node, "CropAndResize");
    ASSERT_EQ(run.cmdlist, 0U) << ::testing::PrintToString(ReportLines());
    auto regions = BatchRegions();
    ASSERT_EQ(regions.size(), 1U);
    EXPECT_EQ(regions[0].left_offset, GetParam().left);
    EXPECT_EQ(regions[0].top_offset, GetParam().top);
    EXPECT_EQ(regions[0].crop_width, GetParam().width);
    EXPECT_EQ(regions[0].crop_height, GetParam().height);
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// In FusedRounding, rounding the product to a float first would give 961, and 961 - 960 a width of
// 1; rounding once after the subtraction leaves about 0.99998, which truncates to 0. NegativeStart
// shows that the size is measured from the clamped start: left becomes 0 and the width 1920 - 0,
// not 1920 + 192. In BeyondThirtyTwoBits the region saturates but is not cut to the picture, so
// the batch setter receives it as it is.
INSTANTIATE_TEST_SUITE_P(
    Boxes, CropResizeBox,
    ::testing::Values(BoxRow{"Quarter", {0.5F, 0.25F, 0.75F, 0.75F}, 480, 540, 960, 270},
                      // 1920 x 0.50052083 is 960.99998: rounded once less 960 it stays below 1.
                      BoxRow{"FusedRounding", {0.0F, 0.5F, 1.0F, FloatOfBits(0x3f002222U)}, 960, 0, 0, 1080},
                      // 1080 x 0.50092... is 540.99998: the same single rounding for the height.
                      BoxRow{"FusedRoundingOfTheHeight", {0.5F, 0.0F, FloatOfBits(0x3f003caeU), 1.0F}, 0, 540, 1920, 0},
                      BoxRow{"FarEdgeBeforeTheNear", {0.0F, 0.5F, 1.0F, 0.25F}, 960, 0, 0, 1080},
                      BoxRow{"NegativeStart", {-0.5F, -0.1F, 1.0F, 1.0F}, 0, 0, 1920, 1080},
                      BoxRow{"NotANumber", {kNaN, kNaN, kNaN, kNaN}, 0, 0, 0, 0},
                      BoxRow{"BeyondThirtyTwoBits", {0.0F, 0.0F, 1e10F, 1e10F}, 0, 0, 4294967295U, 4294967295U}),
    [](const ::testing::TestParamInfo<BoxRow>& info) { return std::string(info.param.name); });

// A plain cast to uint32_t is undefined in C++ for NaN, for -1 and below and for 2^32 and above,
// so the helper has to give those inputs fixed results: 0 for NaN and negatives, the largest value
// at the top.
TEST(SaturateToUint32, ConvertsTowardZeroAndSaturates)
{
    EXPECT_EQ(Vixo::SaturateToUint32(-0.5F), 0U);
    EXPECT_EQ(Vixo::SaturateToUint32(-1e30F), 0U);
    EXPECT_EQ(Vixo::SaturateToUint32(std::numeric_limits<float>::quiet_NaN()), 0U);
    EXPECT_EQ(Vixo::SaturateToUint32(0.999F), 0U);
    EXPECT_EQ(Vixo::SaturateToUint32(7.9F), 7U);
    EXPECT_EQ(Vixo::SaturateToUint32(4294967040.0F), 4294967040U);  // the largest float below 2^32
    // 4294967295 has no exact float; the next float after 4294967040 is 2^32 itself, the first
    // value that has to saturate.
    EXPECT_EQ(Vixo::SaturateToUint32(4294967296.0F), 4294967295U);
    EXPECT_EQ(Vixo::SaturateToUint32(std::numeric_limits<float>::infinity()), 4294967295U);
}

// Box i takes the i-th pair of crop sizes and the i-th output. The pair 100, 50 therefore gives
// region 1 a width of 50 and a height of 100, and its start of 0.5, 0.5 gives left 960 and top
// 540. The method is one setting for the whole node, so both regions carry the same interpolation
// code.
TEST_F(CropResizeKernelTest, EveryBoxGetsItsOwnSizeOutputAndTheMethod)
{
    boxes_ = {0.0F, 0.0F, 0.5F, 0.5F, 0.5F, 0.5F, 1.0F, 1.0F};
    boxIndex_ = {0, 0};
    cropSize_ = {224, 448, 100, 50};
    cropMethod_ = "nearest";
    auto node = NodeFor("CropAndResizeV2").Build();
    KernelRun run = RunKernel(*node, "CropAndResizeV2");
    ASSERT_EQ(run.cmdlist, 0U) << ::testing::PrintToString(ReportLines());
    auto regions = BatchRegions();
    ASSERT_EQ(regions.size(), 2U);
    EXPECT_EQ(regions[0].resize_width, 448U);
    EXPECT_EQ(regions[0].resize_height, 224U);
    EXPECT_EQ(regions[0].dest_pic_info.picture_width, 448U);
    EXPECT_EQ(regions[1].resize_width, 50U);
    EXPECT_EQ(regions[1].resize_height, 100U);
    EXPECT_EQ(regions[0].dest_pic_info.picture_address, node->TensorAddress(4));
    EXPECT_EQ(regions[1].dest_pic_info.picture_address, node->TensorAddress(5));
    EXPECT_EQ(regions[1].left_offset, 960U);
    EXPECT_EQ(regions[1].top_offset, 540U);
    EXPECT_EQ(regions[0].interpolation, 1U);
    EXPECT_EQ(regions[1].interpolation, 1U);
}

// A way to damage a node that is already built, and the full list of reports expected in order,
// with the specific cause first and the kernel's closing line last. The hook is a plain function
// pointer, so the lambdas in the table cannot capture anything.
struct ConfigRefusalRow {
    const char* name;
    void (*spoil)(Node& node);
    std::vector<std::string> reports;
};

// Failure messages name the row.
void PrintTo(const ConfigRefusalRow& row, std::ostream* os)
{
    *os << row.name;
}

const std::vector<ConfigRefusalRow>& ConfigRefusalRows()
{
    // The first two rows tell a missing tensor from a tensor without data. The short rows are each
    // one byte below what a single box needs: 4 floats are 16 bytes, one index is 4 and one height
    // and width pair is 8. A fixture with another number of boxes would change these figures.
    static const std::vector<ConfigRefusalRow> rows = {
        {"BoxIndexMissing", [](Node& node) { node.TaskSlots()[2] = nullptr; },
         {"EN0003 param=input2Tensor", "EN9999 Get Crop Resize info fail."}},
        {"CropSizeDataMissing", [](Node& node) { node.TensorAt(3).tensorData.addr = nullptr; },
         {"EN0003 param=input3Data", "EN9999 Get Crop Resize info fail."}},
        {"BoxesShort", [](Node& node) { node.TensorAt(1).tensorData.size = 15; },
         {"EN0001 value=15 param=input1Data reason=Input input1Data holds 15 bytes, 16 are needed.",
          "EN9999 Get Crop Resize info fail."}},
        {"BoxIndexShort", [](Node& node) { node.TensorAt(2).tensorData.size = 3; },
         {"EN0001 value=3 param=input2Data reason=Input input2Data holds 3 bytes, 4 are needed.",
          "EN9999 Get Crop Resize info fail."}},
        {"CropSizeShort", [](Node& node) { node.TensorAt(3).tensorData.size = 7; },
         {"EN0001 value=7 param=input3Data reason=Input input3Data holds 7 bytes, 8 are needed.",
          "EN9999 Get Crop Resize info fail."}},
    };
    return rows;
}

class CropResizeConfigRefusal : public CropResizeKernelTest, public ::testing::WithParamInterface<ConfigRefusalRow> {};

TEST_P(CropResizeConfigRefusal, FailsBeforeAnyBoxIsReadOrExecutorMade)
{
    auto node = NodeFor("CropAndResize").Build();
    GetParam().spoil(*node);
    EXPECT_EQ(RunKernel(*node, "CropAndResize").args, 0xFFFFFFFFU);
    EXPECT_EQ(ReportLines(), GetParam().reports);
    // This line is logged for each box taken, and its text contains the crop size. The sizes here
    // must match those the node asks for, or the search would find nothing even when a box had
    // been read.
    EXPECT_TRUE(LogsEndingWith("resize width : 448, resize height: 224 .").empty()) << "a box was read";
    EXPECT_EQ(mpi_standin::ExecutorsMade(kPasteExecutor), 0U);
}

INSTANTIATE_TEST_SUITE_P(
    CropAndResize, CropResizeConfigRefusal, ::testing::ValuesIn(ConfigRefusalRows()),
    [](const ::testing::TestParamInfo<ConfigRefusalRow>& info) { return std::string(info.param.name); });

// The method name is matched with its case, so "Bilinear" is refused although bilinear is
// supported. The refused text appears twice in the report, as the value and inside the reason.
TEST_F(CropResizeKernelTest, MethodsOutsideBilinearAndNearestAreRefused)
{
    for (const char* method : {"Bilinear", "", "cubic"}) {
        SCOPED_TRACE(method);
        // Reports pile up across the loop, and the comparison below is with the whole list, so
        // each round has to start from an empty record.
        ClearRecorded();
        cropMethod_ = method;
        auto node = NodeFor("CropAndResize").Build();
        EXPECT_EQ(RunKernel(*node, "CropAndResize").args, 0xFFFFFFFFU);
        EXPECT_THAT(ReportLines(),
                    ElementsAre("EN0001 value=" + std::string(method) +
                                    " param=interpolationMode reason=Only support bilinear and nearest, current "
                                    "interpolation is " + method + ".",
                                "EN9999 Get Crop Resize info fail."));
    }
}

// Boxes are checked one by one in order. Indexes 0, 0, 1 let the first two through and fail on the
// third, which refuses the whole node: no executor is made for the boxes already taken.
TEST_F(CropResizeKernelTest, BoxOfAnotherSourcePictureIsRefusedWhereItStands)
{
    boxes_ = {0.0F, 0.0F, 1.0F, 1.0F, 0.0F, 0.0F, 1.0F, 1.0F, 0.0F, 0.0F, 1.0F, 1.0F};
    boxIndex_ = {0, 0, 1};
    cropSize_ = {224, 448, 224, 448, 224, 448};
    auto node = NodeFor("CropAndResize").Build();
    EXPECT_EQ(RunKernel(*node, "CropAndResize").args, 0xFFFFFFFFU);
    EXPECT_THAT(ReportLines(),
                ElementsAre("EN0001 value=1 param=Src pic idx reason=Vixo only support crop for source picture 0, current is 1",
                            "EN9999 Set CropAndResize info failed.", "EN9999 Get Crop Resize info fail."));
    EXPECT_EQ(LogsEndingWith("resize width : 448, resize height: 224 .").size(), 2U) << "boxes 0 and 1 were taken";
    EXPECT_EQ(mpi_standin::ExecutorsMade(kPasteExecutor), 0U);
}

TEST_F(CropResizeKernelTest, BatchOf256IsTakenAnd257IsRefusedByTheDescriptor)
{
    for (size_t boxes : {256U, 257U}) {
        SCOPED_TRACE(boxes);
        ClearRecorded();
        // Four floats, one index and two crop sizes per box keep the inputs consistent, so the
        // count alone decides the outcome. Both corners lie at 0.5, which gives empty crops
        // starting at left 960.
        boxes_.assign(4 * boxes, 0.5F);
        boxIndex_.assign(boxes, 0);
        cropSize_.assign(2 * boxes, 64);
        auto node = NodeFor("CropAndResize").Build();
        KernelRun run = RunKernel(*node, "CropAndResize");
        if (boxes == 256) {
            ASSERT_EQ(run.cmdlist, 0U) << ::testing::PrintToString(ReportLines());
            auto regions = BatchRegions();
            ASSERT_EQ(regions.size(), 256U);
            EXPECT_EQ(regions[255].dest_pic_info.picture_address, node->TensorAddress(4 + 255));
            EXPECT_EQ(regions[255].left_offset, 960U);
            EXPECT_EQ(regions[255].resize_width, 64U);
        } else {
            EXPECT_EQ(run.args, 0xFFFFFFFFU);
            auto reports = ReportLines();
            // Stops the test here if nothing was reported, since back() on an empty vector is
            // undefined.
            ASSERT_FALSE(reports.empty());
            EXPECT_EQ(reports.back(), "EN9999 Build dst pic info fail.");
        }
    }
}

// The kernel does not refuse an empty batch itself: it still calls the setter once, with zero
// regions, and follows its answer, which is acceptance here.
TEST_F(CropResizeKernelTest, NoBoxesLeaveTheVerdictToTheBatchSetter)
{
    boxes_.clear();
    boxIndex_.clear();
    cropSize_.clear();
    auto node = NodeFor("CropAndResize").Build();
    KernelRun run = RunKernel(*node, "CropAndResize");
    ASSERT_EQ(run.cmdlist, 0U) << ::testing::PrintToString(ReportLines());
    auto batches = mpi_standin::GeometryCallsOf("SetBatchCropResizeParaForGraph");
    ASSERT_EQ(batches.size(), 1U);
    EXPECT_EQ(batches[0].regionNum, 0U);
}

TEST_F(CropResizeKernelTest, RefusedRegionsStopBeforeTheBuilder)
{
    // The second argument is the setter's scripted answer, so false makes it refuse the regions.
    // This shows up in the cmdlist result, and the builder must not have been called by then.
    mpi_standin::ScriptGeometry("SetBatchCropResizeParaForGraph", false);
    auto node = NodeFor("CropAndResize").Build();
    EXPECT_EQ(RunKernel(*node, "CropAndResize").cmdlist, 0xFFFFFFFFU);
    EXPECT_THAT(ReportLines(), ElementsAre("EN9999 Set crop resize user para fail, please check."));
    EXPECT_TRUE(CallsOf(CallKind::Build).empty());
}

}  // namespace
}  // namespace vixo_test
