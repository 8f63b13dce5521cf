// "ReverseV2": the axis table by layout and rank, what it hands the flip executor, and its refusals.

#include <gmock/gmock.h>

#include <functional>

#include "framework/StaticGraphOpsDesc.h"
#include "geometry/ReverseV2Kernel.h"
#include "geometry_fixture.h"

namespace vixo_test {
namespace {

using ::testing::ElementsAre;
using mpi_standin::CallKind;

// One layout, shape and axis with the flip mode it must give; 1 flips along the height and 0 along
// the width.
struct AxisRow {
    ko::Format format;
    std::vector<int64_t> dims;
    int32_t axis;
    int mode;  // -1: refused
};

// Takes the fixture's setup and leak checks from GeometryTest and adds only the parameter, hence
// WithParamInterface instead of TestWithParam.
class ReverseV2Axis : public GeometryTest, public ::testing::WithParamInterface<AxisRow> {};

TEST_P(ReverseV2Axis, AxisOfTheLayoutGivesItsFlipModeOrIsRefused)
{
    const AxisRow& row = GetParam();
    TensorSpec src = RgbSpec(480, 640);
    src.dims = row.dims;
    src.format = row.format;
    axis_[0] = row.axis;
    // Built by hand because NodeFor fixes the layout to NHWC. The output reuses src, so both
    // pictures share the row's shape and format, and the axis tensor holds a single value.
    auto node = NodeBuilder("ReverseV2").Input(src).Input(HostSpec(axis_, {1}, ko::DT_INT32)).Output(src).Build();
    KernelRun run = RunKernel(*node, "ReverseV2");
    if (row.mode < 0) {
        // A refused axis ends the arguments step, so the specific report is followed by the
        // general one and no executor method is called.
        EXPECT_EQ(run.args, 0xFFFFFFFFU);
        EXPECT_THAT(ReportLines(), ElementsAre("EN9999 only support h, w reverse.", "EN9999 Get Reverse info fail."));
        EXPECT_TRUE(mpi_standin::GeometryCalls().empty());
        return;
    }
    ASSERT_EQ(run.args, 0U) << ::testing::PrintToString(ReportLines());
    ASSERT_EQ(run.cmdlist, 0U) << ::testing::PrintToString(ReportLines());
    // Exactly one call is required before sets[0] is read.
    auto sets = mpi_standin::GeometryCallsOf("SetUserPara");
    ASSERT_EQ(sets.size(), 1U);
    EXPECT_EQ(sets[0].flipMode, static_cast<zu_flip_mode>(row.mode));
}

// A negative axis counts from the end: in rank 4 NHWC, -3 + 4 = 1 is the height and -2 + 4 = 2 the
// width, while -4 + 4 = 0 is the batch and is refused. Rank 3 has no batch, so every position
// moves down by one and axis 0 of {480, 640, 3} is the height. Axis 4 and INT32_MIN lie outside
// the shape and must be refused as well.
const std::vector<AxisRow> kAxisRows = {
    {ko::FORMAT_NHWC, {1, 480, 640, 3}, 1, 1},  {ko::FORMAT_NHWC, {1, 480, 640, 3}, -3, 1},
    {ko::FORMAT_NHWC, {1, 480, 640, 3}, 2, 0},  {ko::FORMAT_NHWC, {1, 480, 640, 3}, -2, 0},
    {ko::FORMAT_NHWC, {1, 480, 640, 3}, 0, -1}, {ko::FORMAT_NHWC, {1, 480, 640, 3}, 3, -1},
    {ko::FORMAT_NHWC, {1, 480, 640, 3}, -1, -1}, {ko::FORMAT_NHWC, {1, 480, 640, 3}, -4, -1},
    {ko::FORMAT_NHWC, {1, 480, 640, 3}, 4, -1}, {ko::FORMAT_NHWC, {1, 480, 640, 3}, INT32_MIN, -1},
    {ko::FORMAT_NHWC, {480, 640, 3}, 0, 1},     {ko::FORMAT_NHWC, {480, 640, 3}, -3, 1},
    {ko::FORMAT_NHWC, {480, 640, 3}, 1, 0},     {ko::FORMAT_NHWC, {480, 640, 3}, -2, 0},
    {ko::FORMAT_NHWC, {480, 640, 3}, 2, -1},
    {ko::FORMAT_NCHW, {1, 3, 480, 640}, 2, 1},  {ko::FORMAT_NCHW, {1, 3, 480, 640}, -2, 1},
    {ko::FORMAT_NCHW, {1, 3, 480, 640}, 3, 0},  {ko::FORMAT_NCHW, {1, 3, 480, 640}, -1, 0},
    {ko::FORMAT_NCHW, {1, 3, 480, 640}, 1, -1},
    {ko::FORMAT_NCHW, {3, 480, 640}, 1, 1},     {ko::FORMAT_NCHW, {3, 480, 640}, -2, 1},
    {ko::FORMAT_NCHW, {3, 480, 640}, 2, 0},     {ko::FORMAT_NCHW, {3, 480, 640}, -1, 0},
    {ko::FORMAT_NCHW, {3, 480, 640}, 0, -1},
    // FORMAT_ND settles as NHWC or NCHW from the shape.
    {ko::FORMAT_ND, {1, 224, 224, 3}, 1, 1},    {ko::FORMAT_ND, {1, 3, 224, 224}, 3, 0},
    // Only the low 8 bits name the layout: word 257 is NHWC with a sub-format.
    {static_cast<ko::Format>(257), {1, 480, 640, 3}, 1, 1}, {static_cast<ko::Format>(257), {1, 480, 640, 3}, 2, 0},
};

// Builds names such as "NHWC_rank4_axisMinus3". Only the rank of the shape goes in, so the two ND
// rows stay distinct through their axes 1 and 3; a new row must differ in layout, rank or axis.
std::string AxisRowName(const ::testing::TestParamInfo<AxisRow>& info)
{
    const AxisRow& row = info.param;
    std::string layout;
    switch (row.format) {
        case ko::FORMAT_NHWC: layout = "NHWC"; break;
        case ko::FORMAT_NCHW: layout = "NCHW"; break;
        case ko::FORMAT_ND: layout = "ND"; break;
        default: layout = "format" + std::to_string(static_cast<int>(row.format)); break;
    }
    // gtest names may not hold a minus sign, hence the word. The value is widened before it is
    // negated, since 2147483648, the negation of INT32_MIN, does not fit in 32 bits.
    const std::string axis = row.axis < 0 ? "Minus" + std::to_string(-static_cast<int64_t>(row.axis))
                                          : std::to_string(row.axis);
    return layout + "_rank" + std::to_string(row.dims.size()) + "_axis" + axis;
}

INSTANTIATE_TEST_SUITE_P(Layouts, ReverseV2Axis, ::testing::ValuesIn(kAxisRows), AxisRowName);

class ReverseV2Test : public GeometryTest {};

TEST_F(ReverseV2Test, RunsToOneLaunchOfTheFlipWithOnlyTheFirstAxisValue)
{
    // The two values ask for different flips: 2 is the width (mode 0) and 1 the height (mode 1).
    // Mode 0 below therefore shows that the second value is ignored.
    axis_[0] = 2;
    axis_[1] = 1;
    auto node = NodeFor("ReverseV2").Build();
    // Runs the node through the loaded plug-in's driver instead of calling the kernel directly as
    // RunKernel does.
    auto result = driver_.Run(*node);
    ASSERT_EQ(result.taskResults, std::vector<uint32_t>{0}) << ::testing::PrintToString(ReportLines());
    EXPECT_THAT(ExecutorMethods(), ElementsAre("CheckUserPara", "SetUserPara"));
    auto set = mpi_standin::GeometryCallsOf("SetUserPara")[0];
    EXPECT_EQ(set.executor, kFlipExecutor);
    EXPECT_EQ(set.flipMode, 0U);
    EXPECT_EQ(set.inPos, 0U);
    EXPECT_EQ(set.outPos, 0U);
    EXPECT_EQ(set.src.picture_address, node->TensorAddress(0));
    // Tensor 1 is the axis list, so the output picture is tensor 2.
    EXPECT_EQ(set.dst.picture_address, node->TensorAddress(2));
    EXPECT_EQ(set.dst.picture_width, 640U);
    auto builds = CallsOf(CallKind::Build);
    ASSERT_EQ(builds.size(), 1U);
    // An unsplit build above 8192 shows that the cap some of the other limit rules put on whole
    // builds does not apply here.
    EXPECT_EQ(builds[0].argsLimit, 20480U);
    EXPECT_FALSE(builds[0].split);
    EXPECT_EQ(mpi_standin::ExecutorsMade(kFlipExecutor), 1U);
}

TEST_F(ReverseV2Test, ArgumentLimitIsATenthOfTheBufferUncapped)
{
    auto node = NodeFor("ReverseV2").Build();
    // 50000 / 10 = 5000. For the same buffer the FIXED rule would give 20480 and an unsplit
    // TENTH_IF_SPLIT 8192, so this size tells a plain tenth from both.
    KernelRun run = RunKernel(*node, "ReverseV2", 50000);
    ASSERT_EQ(run.cmdlist, 0U);
    EXPECT_EQ(CallsOf(CallKind::Build)[0].argsLimit, 5000U);
}

TEST_F(ReverseV2Test, RefusalsNameWhatIsMissingAndBuildNoDestination)
{
    // Each case damages one thing in a node that is otherwise complete, so the reports can only
    // come from that damage.
    struct Case {
        const char* name;
        std::function<void(Node&)> spoil;
        std::vector<std::string> reports;
    };
    // The first report names the missing part and the second is the general one of the step around
    // it. The 4 bytes needed are one int32 axis value.
    const std::vector<Case> cases = {
        {"no axis tensor", [](Node& n) { n.TaskSlots()[1] = nullptr; },
         {"EN0003 param=input1Tensor", "EN9999 Get Reverse info fail."}},
        {"axis data without address", [](Node& n) { n.TensorAt(1).tensorData.addr = nullptr; },
         {"EN0003 param=dimIdx", "EN9999 Get Reverse info fail."}},
        {"empty axis tensor", [](Node& n) { n.TensorAt(1).tensorData.size = 0; },
         {"EN0001 value=0 param=dimIdx reason=Input dimIdx holds 0 bytes, 4 are needed.",
          "EN9999 Get Reverse info fail."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp clears the records only once per test, so without this a case would also see the
        // reports of the cases before it.
        ClearRecorded();
        auto node = NodeFor("ReverseV2").Build();
        // Done after Build, because the changes go to the finished node's slots and tensor
        // records.
        c.spoil(*node);
        KernelRun run = RunKernel(*node, "ReverseV2");
        EXPECT_EQ(run.args, 0xFFFFFFFFU);
        EXPECT_EQ(ReportLines(), c.reports);
        // The axis is settled before the destination picture is built, so a refusal must not leave
        // that later step's failure in the log.
        EXPECT_TRUE(LogsEndingWith("Build dst pic info fail.").empty());
    }
}

TEST_F(ReverseV2Test, ALayoutOtherThanNchwOrNhwcIsAnInvalidPrimaryFormat)
{
    TensorSpec src = RgbSpec(480, 640);
    // Only format is changed to a layout the kernel does not handle; tensorFormat stays NHWC, so
    // the value 45 in the report comes from format.
    src.format = static_cast<ko::Format>(45);
    src.tensorFormat = ko::FORMAT_NHWC;
    auto node = NodeBuilder("ReverseV2").Input(src).Input(HostSpec(axis_, {1}, ko::DT_INT32)).Output(RgbSpec(480, 640)).Build();
    auto kernel = MakeKernel(*node, "ReverseV2");
    ASSERT_NE(kernel, nullptr);
    // GetReverseConfig is called on the concrete class, so the registry must return exactly this
    // kind of kernel; a null result here would mean another type.
    auto* reverse = dynamic_cast<Vixo::ReverseV2Kernel*>(kernel.get());
    ASSERT_NE(reverse, nullptr);
    // Called directly, so the layout report stands alone, without the "Get Reverse info fail."
    // line that refusals through RunKernel end with.
    EXPECT_EQ(reverse->GetReverseConfig(node->TaskContext()), 0xFFFFFFFFU);
    EXPECT_THAT(ReportLines(), ElementsAre("EN0001 value=45 param=picPriFmt reason=Reverse not support Fmt: 45."));
}

TEST_F(ReverseV2Test, AnNdShapeWithoutChannelsIsRefusedByTheFormatInference)
{
    TensorSpec src = RgbSpec(224, 224);
    // FORMAT_ND is settled from the shape, but neither position 1 (224) nor position 3 (5) holds
    // the 3 channels that settle the ND rows of kAxisRows.
    src.dims = {1, 224, 224, 5};
    src.format = ko::FORMAT_ND;
    auto node = NodeBuilder("ReverseV2").Input(src).Input(HostSpec(axis_, {1}, ko::DT_INT32)).Output(RgbSpec(224, 224)).Build();
    auto kernel = MakeKernel(*node, "ReverseV2");
    auto* reverse = dynamic_cast<Vixo::ReverseV2Kernel*>(kernel.get());
    ASSERT_NE(reverse, nullptr);
    EXPECT_EQ(reverse->GetReverseConfig(node->TaskContext()), 0xFFFFFFFFU);
    EXPECT_TRUE(mpi_standin::GeometryCalls().empty());
    // Only the presence of a report is checked, so its wording can change without breaking this
    // test.
    EXPECT_FALSE(ReportLines().empty());
}

TEST_F(ReverseV2Test, WithoutARuntimeContextTheConfigurationFailsWithANullReport)
{
    auto node = NodeFor("ReverseV2").Build();
    auto kernel = MakeKernel(*node, "ReverseV2");
    auto* reverse = dynamic_cast<Vixo::ReverseV2Kernel*>(kernel.get());
    ASSERT_NE(reverse, nullptr);
    // The node serves only to obtain the kernel; the configuration takes its context as an
    // argument, and null must give a report instead of a crash.
    EXPECT_EQ(reverse->GetReverseConfig(nullptr), 0xFFFFFFFFU);
    EXPECT_THAT(ReportLines(), ElementsAre("EN0003 param=context"));
}

TEST_F(ReverseV2Test, ExecutorRefusalsEndTheStepAndTheCheckComesBeforeTheMode)
{
    // The method that is made to fail, the calls expected up to that point and the single report
    // that results.
    struct Case {
        const char* method;
        std::vector<std::string> methods;
        const char* report;
    };
    for (const Case& c : std::vector<Case>{
             {"CheckUserPara", {"CheckUserPara"}, "EN9999 Check flip user para fail, please check."},
             {"SetUserPara", {"CheckUserPara", "SetUserPara"}, "EN9999 Set flip user para fail, please check."}}) {
        SCOPED_TRACE(c.method);
        ClearRecorded();
        // The second case needs CheckUserPara to succeed again, so the refusal scripted in the
        // first must not carry over into it.
        mpi_standin::ScriptGeometry(c.method, false);
        auto node = NodeFor("ReverseV2").Build();
        KernelRun run = RunKernel(*node, "ReverseV2");
        // The executor is consulted only while the command list is built, so its refusal must
        // leave the arguments step successful.
        ASSERT_EQ(run.args, 0U);
        EXPECT_EQ(run.cmdlist, 0xFFFFFFFFU);
        // A refused check stops before SetUserPara, while a refused mode still shows the check
        // ahead of it.
        EXPECT_EQ(ExecutorMethods(), c.methods);
        EXPECT_THAT(ReportLines(), ElementsAre(c.report));
        EXPECT_TRUE(CallsOf(CallKind::Build).empty());
        // Checked inside the loop so that an executor left alive on a failure path is traced to
        // its case; TearDown would show only the totals.
        EXPECT_EQ(mpi_standin::ExecutorsMade(kFlipExecutor), mpi_standin::ExecutorsDestroyed(kFlipExecutor));
    }
}

}  // namespace
}  // namespace vixo_test
