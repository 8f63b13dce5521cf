// "WarpAffineV2": the matrix it takes from input 1, the settings it reads, what the warp-affine
// executor is given, and its refusals.

#include <gmock/gmock.h>

#include <functional>

#include "geometry_fixture.h"

namespace vixo_test {
namespace {

using ::testing::ElementsAre;
using mpi_standin::CallKind;

// Checks that WarpAffineV2 takes its matrix from input 1, reads interpolation, border mode and
// fill from its attributes, and passes them to the warp-affine executor. WarpNode builds a node
// around matrix_, and tests vary its shape, settings or tensor data before running the kernel. Bad
// settings or a bad matrix fail in `args`; a picture size out of range gets through that step and
// fails in `cmdlist`. Recorded calls and reports are shared, so they are cleared between runs
// within one test.
class WarpAffineV2Test : public GeometryTest {
protected:
    // The shape changes with matrixDims, the nine floats behind it do not. The fill is added for
    // any border mode, so an edge node is refused for its mode and not for a missing value.
    NodeBuilder WarpNode(std::vector<int64_t> matrixDims, const char* interpolation = "bilinear",
                         const char* padding = "constant")
    {
        NodeBuilder builder("WarpAffineV2");
        builder.Input(RgbSpec(480, 640)).Input(HostSpec(matrix_, std::move(matrixDims), ko::DT_FLOAT)).Output(RgbSpec(240, 320));
        builder.StringAttr(interpolation).StringAttr(padding).FloatAttr(3.5F);
        return builder;
    }
    // The first two rows are a shift by (10, 20). 7, 8 and 9 are nonzero so that a third row
    // copied by mistake would show.
    float matrix_[9] = {1, 0, 10, 0, 1, 20, 7, 8, 9};
};

TEST_F(WarpAffineV2Test, RunsToOneLaunchWithTheSixValuesAsTheMatrix)
{
    auto node = WarpNode({2, 3}).Build();
    auto result = driver_.Run(*node);
    ASSERT_EQ(result.taskResults, std::vector<uint32_t>{0}) << ::testing::PrintToString(ReportLines());
    EXPECT_THAT(ExecutorMethods(), ElementsAre("SetWarpAffineParams"));
    auto set = mpi_standin::GeometryCallsOf("SetWarpAffineParams")[0];
    EXPECT_EQ(set.executor, kWarpExecutor);
    EXPECT_EQ(set.matrix.reserved, 0U);
    // Six row-major values go into rows four wide: value i lands at [i / 3][i % 3], so value 5,
    // the 20, is at [1][2] and the fourth column stays 0.
    EXPECT_THAT(set.matrix.matrix[0], ElementsAre(1.0F, 0.0F, 10.0F, 0.0F));
    EXPECT_THAT(set.matrix.matrix[1], ElementsAre(0.0F, 1.0F, 20.0F, 0.0F));
    EXPECT_THAT(set.matrix.matrix[2], ElementsAre(0.0F, 0.0F, 0.0F, 0.0F));
    EXPECT_EQ(set.config.interpolation, 0U);
    EXPECT_EQ(set.config.border_type, 0U);
    EXPECT_THAT(set.config.border_value, ElementsAre(3.5, 3.5, 3.5, 0.0));
    EXPECT_EQ(set.dst.picture_width, 320U);
    auto builds = CallsOf(CallKind::Build);
    ASSERT_EQ(builds.size(), 1U);
    EXPECT_EQ(builds[0].argsLimit, 20480U);
    EXPECT_FALSE(builds[0].split);
    EXPECT_FALSE(LogsEndingWith("transformMatrix_.matrix i{1}j{2} : {20.000000}", DLOG_DEBUG).empty());
}

TEST_F(WarpAffineV2Test, AThreeByThreeMatrixGivesItsFirstTwoRows)
{
    // The stride is three values for either shape, so the same six are taken and 7, 8, 9 are
    // dropped.
    auto node = WarpNode({3, 3}, "nearest").Build();
    ASSERT_EQ(RunKernel(*node, "WarpAffineV2").cmdlist, 0U) << ::testing::PrintToString(ReportLines());
    auto set = mpi_standin::GeometryCallsOf("SetWarpAffineParams")[0];
    EXPECT_THAT(set.matrix.matrix[0], ElementsAre(1.0F, 0.0F, 10.0F, 0.0F));
    EXPECT_THAT(set.matrix.matrix[1], ElementsAre(0.0F, 1.0F, 20.0F, 0.0F));
    EXPECT_EQ(set.config.interpolation, 1U);
}

TEST_F(WarpAffineV2Test, MatrixOfExactlySixValuesIsEnoughAndFiveAreNot)
{
    auto node = WarpNode({2, 3}).Build();
    // Six floats are 6 * 4 = 24 bytes, five are 20. The byte size decides: the shape still says
    // {2, 3} in the second run.
    node->TensorAt(1).tensorData.size = 24;
    EXPECT_EQ(RunKernel(*node, "WarpAffineV2").args, 0U);
    ClearRecorded();
    node->TensorAt(1).tensorData.size = 20;
    EXPECT_EQ(RunKernel(*node, "WarpAffineV2").args, 0xFFFFFFFFU);
    EXPECT_THAT(ReportLines(), ElementsAre("EN0001 value=20 param=Tensor data size reason=Tensor data size should be >= 24.",
                                           "EN9999 Get WarpAffineV2 info fail."));
}

TEST_F(WarpAffineV2Test, RefusalsInTheOrderTheSettingsAreRead)
{
    struct Case {
        const char* name;
        // A factory rather than a finished node, so each one is built after the records are
        // cleared.
        std::function<std::unique_ptr<Node>()> node;
        std::string first;
    };
    // Reading stops at the first problem, so the case with two bad settings reports interpolation
    // alone. Edge is refused here although Rotate takes it.
    const std::vector<Case> cases = {
        {"bad interpolation before bad padding", [&] { return WarpNode({2, 3}, "linear", "edge").Build(); },
         "EN0001 value=linear param=interpolation reason=Only support bilinear and nearest, current interpolation is linear."},
        {"edge border", [&] { return WarpNode({2, 3}, "bilinear", "edge").Build(); },
         "EN0001 value=edge param=paddingMode reason=Only support padding constant mode, current mode is edge."},
        {"no padding value",
         [&] {
             // Two attributes only. Where Rotate reports a count that is too low, the missing
             // third one is reported by name here.
             return NodeBuilder("WarpAffineV2")
                 .Input(RgbSpec(480, 640))
                 .Input(HostSpec(matrix_, {2, 3}, ko::DT_FLOAT))
                 .Output(RgbSpec(240, 320))
                 .StringAttr("bilinear")
                 .StringAttr("constant")
                 .Build();
         },
         "EN0003 param=paddingValue"},
        {"no interpolation value",
         [&] {
             return NodeBuilder("WarpAffineV2")
                 .Input(RgbSpec(480, 640))
                 .Input(HostSpec(matrix_, {2, 3}, ko::DT_FLOAT))
                 .Output(RgbSpec(240, 320))
                 .AbsentAttr()
                 .StringAttr("constant")
                 .FloatAttr(1.0F)
                 .Build();
         },
         "EN0003 param=interpolation"},
        {"no matrix tensor",
         [&] {
             auto n = WarpNode({2, 3}).Build();
             n->TaskSlots()[1] = nullptr;
             return n;
         },
         "EN0003 param=inputMatrixTensor"},
        {"matrix without address",
         [&] {
             auto n = WarpNode({2, 3}).Build();
             n->TensorAt(1).tensorData.addr = nullptr;
             return n;
         },
         "EN0003 param=matrixPtr"},
        {"no attributes",
         [&] {
             return NodeBuilder("WarpAffineV2")
                 .Input(RgbSpec(480, 640))
                 .Input(HostSpec(matrix_, {2, 3}, ko::DT_FLOAT))
                 .Output(RgbSpec(240, 320))
                 .NoAttrs()
                 .Build();
         },
         "EN0003 param=attrs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearRecorded();
        auto node = c.node();
        EXPECT_EQ(RunKernel(*node, "WarpAffineV2").args, 0xFFFFFFFFU);
        EXPECT_THAT(ReportLines(), ElementsAre(c.first, "EN9999 Get WarpAffineV2 info fail."));
        EXPECT_TRUE(mpi_standin::GeometryCalls().empty());
    }
}

TEST_F(WarpAffineV2Test, TheOutputIsCheckedAgainstThe32kLimits)
{
    // 32769 is one above 32768, and the source has a size that passes elsewhere, so the output
    // alone causes the refusal.
    auto node = NodeBuilder("WarpAffineV2")
                    .Input(RgbSpec(480, 640))
                    .Input(HostSpec(matrix_, {2, 3}, ko::DT_FLOAT))
                    .Output(RgbSpec(32769, 640))
                    .StringAttr("bilinear")
                    .StringAttr("constant")
                    .FloatAttr(0.0F)
                    .Build();
    KernelRun run = RunKernel(*node, "WarpAffineV2");
    ASSERT_EQ(run.args, 0U);
    EXPECT_EQ(run.cmdlist, 0xFFFFFFFFU);
    EXPECT_TRUE(CallsOf(CallKind::Build).empty());
}

}  // namespace
}  // namespace vixo_test
