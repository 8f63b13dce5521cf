// "Rotate": the matrix it builds from angle, centre and expansion, the interpolation and border it
// reads, what the warp-affine executor is given, and its refusals.

#include <gmock/gmock.h>

#include <cmath>

#include "geometry_fixture.h"

namespace vixo_test {
namespace {

using ::testing::ElementsAre;
using mpi_standin::CallKind;

// sin and cos may differ in their last bits between C libraries.
constexpr float kTolerance = 1e-4F;

// A Rotate node with an empty centre list; a constant border takes `fill` as attribute 5.
NodeBuilder RotateNode(const TensorSpec& src, const TensorSpec& dst, float angle, bool expand = false,
                       const char* interpolation = "bilinear", const char* padding = "edge", float fill = 0.0F)
{
    NodeBuilder builder("Rotate");
    // Attributes go by position: 0 angle, 1 centre, 2 expand, 3 interpolation, 4 padding mode, 5
    // fill.
    builder.Input(src).Output(dst).FloatAttr(angle).ListIntAttr({}).BoolAttr(expand).StringAttr(interpolation).StringAttr(
        padding);
    // Without the fill an edge node has exactly five attributes, the fewest the kernel accepts.
    if (std::string(padding) == "constant") {
        builder.FloatAttr(fill);
    }
    return builder;
}

// One geometry with the top two matrix rows expected for it. Sizes are listed width first, whereas
// RgbSpec takes the height first.
struct MatrixRow {
    const char* name;
    int64_t srcW, srcH, dstW, dstH;
    float angle;
    bool expand;
    // Empty lets the kernel pick the centre from the source size; otherwise x, then y.
    std::vector<int64_t> center;
    float row0[3];
    float row1[3];
};

class RotateMatrix : public GeometryTest, public ::testing::WithParamInterface<MatrixRow> {};

// For a 640 by 480 source, some turns replace an empty centre. 180 degrees takes (319.5, 239.5),
// giving shifts of 639 and 479. An expanded 90 takes 319.5 for both coordinates, an expanded 270
// takes 239.5 for both, and neither adds the size growth. -90 gets no such treatment: centre (320,
// 240) gives 560 and -80, and the growth of (-80, 80) makes that 480 and 0.
TEST_P(RotateMatrix, RowsFollowAngleCentreAndExpansion)
{
    const MatrixRow& row = GetParam();
    auto node = NodeBuilder("Rotate")
                    .Input(RgbSpec(row.srcH, row.srcW))
                    .Output(RgbSpec(row.dstH, row.dstW))
                    .FloatAttr(row.angle)
                    .ListIntAttr(row.center)
                    .BoolAttr(row.expand)
                    .StringAttr("bilinear")
                    .StringAttr("edge")
                    .Build();
    KernelRun run = RunKernel(*node, "Rotate");
    ASSERT_EQ(run.args, 0U) << ::testing::PrintToString(ReportLines());
    ASSERT_EQ(run.cmdlist, 0U) << ::testing::PrintToString(ReportLines());
    auto sets = mpi_standin::GeometryCallsOf("SetWarpAffineParams");
    ASSERT_EQ(sets.size(), 1U);
    const zu_transform_matrix& m = sets[0].matrix;
    EXPECT_EQ(m.reserved, 0U);
    for (int col = 0; col < 3; ++col) {
        // Near 639 neighbouring floats are 2^-14, about 0.00006, apart, so the tolerance forgives
        // one such step in a shift but not two.
        EXPECT_NEAR(m.matrix[0][col], row.row0[col], kTolerance) << "row 0, column " << col;
        EXPECT_NEAR(m.matrix[1][col], row.row1[col], kTolerance) << "row 1, column " << col;
    }
    // The fourth column and the whole third row stay exactly 0; there is no closing 0, 0, 1 row.
    // Index r walks both at once, down column 3 and along row 2.
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(m.matrix[r][3], 0.0F);
        EXPECT_EQ(m.matrix[2][r], 0.0F);
    }
}

// With c and s the cosine and sine of the angle, the rows are {c, s, tx} and {-s, c, ty}, where tx
// = cx - (c*cx + s*cy) and ty = cy - (c*cy - s*cx). An empty centre normally means half the source
// size: for 90 degrees around (320, 240), tx = 320 - 240 = 80 and ty = 240 + 320 = 560. Expansion
// adds half the size growth: 45 degrees from 100 into 142 gives tx = 50 - 70.71068 + 21 = 0.28932.
const std::vector<MatrixRow> kMatrixRows = {
    {"QuarterTurnKeepsTheGivenCentre", 640, 480, 640, 480, 90.0F, false, {}, {0, 1, 80}, {-1, 0, 560}},
    {"QuarterTurnExpandedCentresOnTheWidth", 640, 480, 480, 640, 90.0F, true, {}, {0, 1, 0}, {-1, 0, 639}},
    {"ThreeQuarterTurnExpandedCentresOnTheHeight", 640, 480, 480, 640, 270.0F, true, {}, {0, -1, 479}, {1, 0, 0}},
    {"HalfTurnCentresOnTheLastPixel", 640, 480, 640, 480, 180.0F, false, {}, {-1, 0, 639}, {0, -1, 479}},
    {"FullTurnIsTheIdentity", 640, 480, 640, 480, 360.0F, true, {}, {1, 0, 0}, {0, 1, 0}},
    {"NegativeQuarterTurnShiftsByHalfTheGrowth", 640, 480, 480, 640, -90.0F, true, {}, {0, -1, 480}, {1, 0, 0}},
    {"ReducedAngleKeepsItsSign", 640, 480, 640, 480, 450.0F, false, {}, {0, 1, 80}, {-1, 0, 560}},
    {"EighthTurnIntoALargerOutput", 100, 100, 142, 142, 45.0F, true, {}, {0.70710677F, 0.70710677F, 0.28932F},
     {-0.70710677F, 0.70710677F, 71.0F}},
    {"EighthTurnIntoASmallerOutput", 100, 100, 80, 80, 45.0F, true, {}, {0.70710677F, 0.70710677F, -30.71068F},
     {-0.70710677F, 0.70710677F, 40.0F}},
    {"GivenCentreNeverMoves", 100, 100, 200, 100, 30.0F, true, {10, 20}, {0.8660254F, 0.5F, 41.33974F},
     {-0.5F, 0.8660254F, 7.67949F}},
    // A quarter turn would move an empty centre and drop the expansion; a given one stays, and the
    // half size differences (-80, 80) still shift it.
    {"GivenCentreStaysThroughAnExpandedQuarterTurn", 640, 480, 480, 640, 90.0F, true, {10, 20}, {0, 1, -90},
     {-1, 0, 110}},
    // An angle within FLT_EPSILON of 0 is no turn: the centre goes to the origin and the expansion's
    // shift is dropped.
    {"NearZeroAngleIsNoTurn", 640, 480, 480, 640, 1e-8F, true, {}, {1, 0, 0}, {0, 1, 0}},
};

// The row's name becomes part of the test name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Angles, RotateMatrix, ::testing::ValuesIn(kMatrixRows),
                         [](const ::testing::TestParamInfo<MatrixRow>& info) { return std::string(info.param.name); });

class RotateTest : public GeometryTest {};

TEST_F(RotateTest, QuarterTurnCosineIsTheFloatOfTheDoubleCosine)
{
    auto node = NodeFor("Rotate").Build();
    ASSERT_EQ(RunKernel(*node, "Rotate").cmdlist, 0U);
    const zu_transform_matrix m = mpi_standin::GeometryCallsOf("SetWarpAffineParams")[0].matrix;
    // The double cosine of pi / 2 is about 6.1e-17, not 0, and it survives the cast to float.
    // Taking the cosine in float would give about -4.4e-8 instead, and snapping it to 0 would fail
    // the next line.
    EXPECT_EQ(m.matrix[0][0], static_cast<float>(std::cos(3.141592653589793 / 2)));
    EXPECT_NE(m.matrix[0][0], 0.0F);
    EXPECT_EQ(m.matrix[0][1], 1.0F);
    // Exact despite that cosine: 320 * 6.1e-17 is far below what a float near 80 can resolve, so
    // the shifts round to 80 and 560.
    EXPECT_EQ(m.matrix[0][2], 80.0F);
    EXPECT_EQ(m.matrix[1][2], 560.0F);
}

TEST_F(RotateTest, RunsToOneLaunchOnTheWarpEngineWithTheConstantBorder)
{
    auto node = RotateNode(RgbSpec(480, 640), RgbSpec(480, 640), 10.0F, false, "nearest", "constant", 2.5F).Build();
    auto result = driver_.Run(*node);
    ASSERT_EQ(result.taskResults, std::vector<uint32_t>{0}) << ::testing::PrintToString(ReportLines());
    EXPECT_THAT(ExecutorMethods(), ElementsAre("SetWarpAffineParams"));
    auto set = mpi_standin::GeometryCallsOf("SetWarpAffineParams")[0];
    EXPECT_EQ(set.executor, kWarpExecutor);
    EXPECT_EQ(set.src.picture_address, node->TensorAddress(0));
    EXPECT_EQ(set.dst.picture_address, node->TensorAddress(1));
    // In the recorded config nearest is 1, and a constant border is 0 where edge is 1.
    EXPECT_EQ(set.config.interpolation, 1U);
    EXPECT_EQ(set.config.border_type, 0U);
    // The one fill value is repeated in three entries; the fourth stays 0.
    EXPECT_THAT(set.config.border_value, ElementsAre(2.5, 2.5, 2.5, 0.0));
    auto builds = CallsOf(CallKind::Build);
    ASSERT_EQ(builds.size(), 1U);
    EXPECT_EQ(builds[0].argsLimit, 20480U);
    EXPECT_FALSE(builds[0].split);
}

TEST_F(RotateTest, EdgeBorderNeedsNoPaddingValueAndLeavesTheValuesZero)
{
    auto node = RotateNode(RgbSpec(480, 640), RgbSpec(480, 640), 10.0F).Build();
    ASSERT_EQ(RunKernel(*node, "Rotate").cmdlist, 0U) << ::testing::PrintToString(ReportLines());
    auto set = mpi_standin::GeometryCallsOf("SetWarpAffineParams")[0];
    EXPECT_EQ(set.config.border_type, 1U);
    EXPECT_THAT(set.config.border_value, ElementsAre(0.0, 0.0, 0.0, 0.0));
}

TEST_F(RotateTest, ArgumentLimitStaysFixedButNeverExceedsTheBuffer)
{
    // The limit is the smaller of 20480 and the buffer: at 100000 it is still 20480, where
    // ReverseV2's tenth would be 10000, and at 4000 it drops to 4000.
    for (uint32_t argsSize : {204800U, 409600U, 100000U}) {
        // Without this, entry 0 of the builds would still be the first run's.
        ClearRecorded();
        auto node = NodeFor("Rotate").Build();
        ASSERT_EQ(RunKernel(*node, "Rotate", argsSize).cmdlist, 0U);
        EXPECT_EQ(CallsOf(CallKind::Build)[0].argsLimit, 20480U) << argsSize;
    }
    ClearRecorded();
    auto node = NodeFor("Rotate").Build();
    ASSERT_EQ(RunKernel(*node, "Rotate", 4000).cmdlist, 0U);
    EXPECT_EQ(CallsOf(CallKind::Build)[0].argsLimit, 4000U);
}

TEST_F(RotateTest, PlanarSourcesAreSplitIntoPlanesBeforeTheBuild)
{
    auto node = RotateNode(RgbSpec(480, 640, ko::FORMAT_NCHW), RgbSpec(480, 640, ko::FORMAT_NCHW), 10.0F).Build();
    ASSERT_EQ(RunKernel(*node, "Rotate").cmdlist, 0U) << ::testing::PrintToString(ReportLines());
    EXPECT_EQ(mpi_standin::GeometryCallsOf("SetWarpAffineParams")[0].src.picture_format, PIXEL_FORMAT_RGB_888_PLANAR);
    // A packed source ends after SetWarpAffineParams; a planar one needs the split as a second
    // call, and it comes after the parameters are set.
    EXPECT_THAT(ExecutorMethods(), ElementsAre("SetWarpAffineParams", "SplitRGBPlannerTo3Y8"));
}

TEST_F(RotateTest, PicturesBeyondThe32kLimitsAreRefusedByTheChecks)
{
    // The source is 480 high and 5 wide: the low bound is the one broken here, since 640 by 480
    // passes elsewhere.
    auto node = RotateNode(RgbSpec(480, 5), RgbSpec(480, 640), 10.0F).Build();
    KernelRun run = RunKernel(*node, "Rotate");
    ASSERT_EQ(run.args, 0U);
    EXPECT_EQ(run.cmdlist, 0xFFFFFFFFU);
    EXPECT_TRUE(CallsOf(CallKind::Build).empty());
    // The sizes are checked before an executor is created, so there is none to release.
    EXPECT_EQ(mpi_standin::ExecutorsMade(kWarpExecutor), 0U);
}

struct RefusalRow {
    const char* name;
    // Appends the attributes to a builder that already has its input and output, and returns the
    // same builder so calls can be chained.
    std::function<NodeBuilder&(NodeBuilder&)> attrs;
    std::vector<std::string> reports;
};

class RotateRefusal : public GeometryTest, public ::testing::WithParamInterface<RefusalRow> {};

TEST_P(RotateRefusal, IsReportedAndNothingIsBuilt)
{
    NodeBuilder builder("Rotate");
    // Both pictures are valid, so the refusal can come from the attributes alone.
    builder.Input(RgbSpec(480, 640)).Output(RgbSpec(480, 640));
    GetParam().attrs(builder);
    auto node = builder.Build();
    KernelRun run = RunKernel(*node, "Rotate");
    EXPECT_EQ(run.args, 0xFFFFFFFFU);
    EXPECT_EQ(ReportLines(), GetParam().reports);
    EXPECT_TRUE(mpi_standin::GeometryCalls().empty());
}

// The reports show how deep a failure lies. A bad angle, centre or expand is followed directly by
// the config summary; interpolation and border are read in a nested step, which puts its own "Get
// info failed." in between.
const std::vector<RefusalRow> kRefusals = {
    {"FourAttributes",
     [](NodeBuilder& b) -> NodeBuilder& {
         // The missing border mode is not reported by name: 4 attributes are fewer than 5, and the
         // count is tested first.
         return b.FloatAttr(90).ListIntAttr({}).BoolAttr(false).StringAttr("bilinear");
     },
     {"EN0001 value=4 param=attrsNum reason=Vixo context attrs num [4] less than 5.", "EN9999 Get rotate config failed."}},
    {"CentreOfOneValue",
     [](NodeBuilder& b) -> NodeBuilder& {
         return b.FloatAttr(90).ListIntAttr({1}).BoolAttr(false).StringAttr("bilinear").StringAttr("edge");
     },
     {"EN0001 value=1 param=centerAttr->GetSize() reason=center attr size [1] not equal 2.",
      "EN9999 Get rotate config failed."}},
    {"CentreOfThreeValues",
     [](NodeBuilder& b) -> NodeBuilder& {
         return b.FloatAttr(90).ListIntAttr({1, 2, 3}).BoolAttr(false).StringAttr("bilinear").StringAttr("edge");
     },
     {"EN0001 value=3 param=centerAttr->GetSize() reason=center attr size [3] not equal 2.",
      "EN9999 Get rotate config failed."}},
    {"NoCentreValue",
     [](NodeBuilder& b) -> NodeBuilder& {
         // AbsentAttr keeps the slot, so the count is still 5 and the missing value itself is
         // reported.
         return b.FloatAttr(90).AbsentAttr().BoolAttr(false).StringAttr("bilinear").StringAttr("edge");
     },
     {"EN0003 param=centerAttr", "EN9999 Get rotate config failed."}},
    {"NoAngle",
     [](NodeBuilder& b) -> NodeBuilder& {
         return b.AbsentAttr().ListIntAttr({}).BoolAttr(false).StringAttr("bilinear").StringAttr("edge");
     },
     {"EN0003 param=angle", "EN9999 Get rotate config failed."}},
    {"AngleNotANumber",
     [](NodeBuilder& b) -> NodeBuilder& {
         // nan has no usable sine or cosine and would spread into the matrix entries computed from
         // them; the infinite angle below is refused for the same reason.
         return b.FloatAttr(std::nanf("")).ListIntAttr({}).BoolAttr(false).StringAttr("bilinear").StringAttr("edge");
     },
     {"EN0001 value=nan param=angle reason=The rotation angle nan is not a finite number.",
      "EN9999 Get rotate config failed."}},
    {"InfiniteAngle",
     [](NodeBuilder& b) -> NodeBuilder& {
         return b.FloatAttr(INFINITY).ListIntAttr({}).BoolAttr(false).StringAttr("bilinear").StringAttr("edge");
     },
     {"EN0001 value=inf param=angle reason=The rotation angle inf is not a finite number.",
      "EN9999 Get rotate config failed."}},
    {"NoExpand",
     [](NodeBuilder& b) -> NodeBuilder& {
         return b.FloatAttr(90).ListIntAttr({}).AbsentAttr().StringAttr("bilinear").StringAttr("edge");
     },
     {"EN0003 param=expand", "EN9999 Get rotate config failed."}},
    {"InterpolationInAnotherCase",
     [](NodeBuilder& b) -> NodeBuilder& {
         // The comparison is case-sensitive: Bilinear is not taken as bilinear.
         return b.FloatAttr(90).ListIntAttr({}).BoolAttr(false).StringAttr("Bilinear").StringAttr("edge");
     },
     {"EN0001 value=Bilinear param=interpolation reason=interpolation is Bilinear, only support bilinear and nearest.",
      "EN9999 Get info failed.", "EN9999 Get rotate config failed."}},
    {"NoInterpolationValue",
     [](NodeBuilder& b) -> NodeBuilder& {
         return b.FloatAttr(90).ListIntAttr({}).BoolAttr(false).AbsentAttr().StringAttr("edge");
     },
     {"EN0003 param=interpolation", "EN9999 Get info failed.", "EN9999 Get rotate config failed."}},
    {"ReflectBorder",
     [](NodeBuilder& b) -> NodeBuilder& {
         return b.FloatAttr(90).ListIntAttr({}).BoolAttr(false).StringAttr("bilinear").StringAttr("reflect");
     },
     {"EN0001 value=reflect param=paddingMode reason=Only support padding mode constant and edge, mode is reflect.",
      "EN9999 Get info failed.", "EN9999 Get rotate config failed."}},
    {"NoPaddingModeValue",
     [](NodeBuilder& b) -> NodeBuilder& {
         return b.FloatAttr(90).ListIntAttr({}).BoolAttr(false).StringAttr("bilinear").AbsentAttr();
     },
     {"EN0003 param=paddingMode", "EN9999 Get info failed.", "EN9999 Get rotate config failed."}},
    {"ConstantBorderWithoutAValue",
     [](NodeBuilder& b) -> NodeBuilder& {
         // Five attributes pass the count, but a constant border needs the sixth.
         return b.FloatAttr(90).ListIntAttr({}).BoolAttr(false).StringAttr("bilinear").StringAttr("constant");
     },
     {"EN0003 param=paddingValue", "EN9999 Get info failed.", "EN9999 Get rotate config failed."}},
    {"NoAttributes", [](NodeBuilder& b) -> NodeBuilder& { return b.NoAttrs(); },
     {"EN0003 param=attrs", "EN9999 Get rotate config failed."}},
};

INSTANTIATE_TEST_SUITE_P(Attributes, RotateRefusal, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalRow>& info) { return std::string(info.param.name); });

TEST_F(RotateTest, ABoolAttributeIsAnyByteOtherThanZero)
{
    // RawAttr puts a byte of 2 where expand is read, neither 0 nor 1. Taken as false, it would
    // leave the centre at (320, 240) and give 560 instead of 639.
    auto node = NodeBuilder("Rotate")
                    .Input(RgbSpec(480, 640))
                    .Output(RgbSpec(640, 480))
                    .FloatAttr(90.0F)
                    .ListIntAttr({})
                    .RawAttr({2})
                    .StringAttr("bilinear")
                    .StringAttr("edge")
                    .Build();
    ASSERT_EQ(RunKernel(*node, "Rotate").cmdlist, 0U) << ::testing::PrintToString(ReportLines());
    // Expanded: the centre rule moved the centre to (319.5, 319.5).
    EXPECT_NEAR(mpi_standin::GeometryCallsOf("SetWarpAffineParams")[0].matrix.matrix[1][2], 639.0F, kTolerance);
}

}  // namespace
}  // namespace vixo_test
