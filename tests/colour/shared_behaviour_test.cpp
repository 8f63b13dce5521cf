// What every colour and filter op type shares: the normal road to a launch, the missing processor,
// a refusing check that stops the setter and the builder, the argument limit and the split flag,
// and a builder failure.

#include <gmock/gmock.h>

#include "colour_fixture.h"
#include "record_match.h"

namespace vixo_test {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using mpi_standin::CallKind;

// One row drives the tests of this suite for one op type. The strings are compared with recorded
// calls, logs and reports, so a reworded kernel message or a renamed check has to be changed here
// too.
struct OpRow {
    const char* op;
    const char* executor;
    // Checks in the order they run, each with the kernel's text when it refuses.
    std::vector<std::pair<std::string, std::string>> checks;
    const char* setting;      // part of the setter's recorded text
    // Tells how many settings the refusing check must have seen: one when true, none when false.
    bool setterBeforeCheck;   // the setter has run when the check is asked
    // When true, any builder failure comes back as 0xFFFFFFFF with a report. When false, the
    // builder's own number is returned and the kernel reports nothing.
    bool ownBuildReport;      // a failing builder gets the kernel's own report and -1
    // Nine rows expect a tenth of the buffer, 10000 / 10 = 1000. GaussianBlur expects the whole
    // 10000.
    uint32_t limitOf10000;    // argument limit for a 10000-byte argument buffer
    const char* pictureFailText;  // the kernel's report when the source picture cannot be had
};

// The table sits in a function-local static, so it is built on the first call, which comes from
// the suite's instantiation at the end of the file. YUVToRGB has no row.
const std::vector<OpRow>& Rows()
{
    // The order inside each list of checks counts: the tests compare it with the recorded order
    // and refuse the checks one after another.
    static const std::vector<OpRow> rows = {
        {"AdjustBrightness", "PixAugExecutor",
         {{"CheckCommonPara", "Check brightness common para fail, please check."},
          {"CheckSupportedPicFmtForGraph", "Check param_ pic format fail, please check."}},
         "SetBrightnessParam=multiplier=1 addend=0.5", false, false, 1000, "Build src pic info fail."},
        {"AdjustBrightnessV2", "PixAugExecutor",
         {{"CheckCommonPara", "Check brightness common para fail, please check."},
          {"CheckSupportedPicFmtForGraph", "Check param_ pic format fail, please check."}},
         "SetBrightnessParam=multiplier=0.5 addend=0", false, false, 1000, "Build src pic info fail."},
        {"AdjustContrastWithMean", "PixAugExecutor",
         {{"CheckCommonPara", "Check Contrast common para fail, please check."},
          {"CheckSupportedPicFmtForGraph", "Check contrast_param pic format fail, please check."}},
         "SetContrastParam=factor=2 mean=0.5,0.25,0.125", false, false, 1000, "Get src or dst pic info fail."},
        {"NormalizeV2", "PixAugExecutor", {{"CheckCommonPara", "Check common para param fail, please check."}},
         "SetNormalizeParam=mean=0.5,0.25,0.125,0 divisor=4,9,16,0", false, false, 1000, "Build src pic info fail."},
        {"ImgToTensor", "PixAugExecutor", {{"CheckCommonPara", "Check normalize common param fail, please check."}},
         "SetNormalizeParam=mean=0,0,0,0 divisor=255,255,255,0", false, false, 1000, "Build src pic info fail."},
        {"AdjustHue", "HsvExecutor", {{"CheckUserPicForGraph", "Check hue_param pic info fail, please check."}},
         "SetHuePara=delta=0.5", false, false, 1000, "Fail to get AdjustHue input and output pic info."},
        {"AdjustSaturation", "HsvExecutor",
         {{"CheckUserPicForGraph", "Check saturation param pic info fail, please check."}}, "SetSatPara=factor=0.5",
         false, false, 1000, "Fail to get Saturation src pic info from op desc."},
        {"AdjustSaturationV2", "AdjustSaturationExecutor",
         {{"CheckUserPic", "Check adjustSaturation param fail, please check."}},
         "type=7 left=0 top=0 alpha=0.5 beta=0.5 gamma=0", true, true, 1000, "Fail to get AdjustSaturationV2 input or output pic info."},
        {"GaussianBlur", "BlurExecutor",
         {{"CheckGaussianParamForGraph", "Check gaussian blur param fail, please check."}},
         "kernel=3x5 sigma=1.5,0.5 border=2 fill=0,0,0", false, false, 10000, "Build src pic info fail."},
        {"RgbToGrayscale", "RgbToGrayscaleExecutor", {}, "SetRgbToGrayscaleParams=channels=3 workspace=0xe0000000",
         false, true, 1000, "build src or dst pic info failed."},
    };
    return rows;
}

// The task count a successful kernel leaves: AdjustSaturationV2 alone sets it to 1.
uint32_t TaskCountAfterSuccess(const std::string& op)
{
    // The other kernels leave the count the caller put into the info structure, so the expected
    // value is the one set before the run.
    return op == "AdjustSaturationV2" ? 1U : kTaskCountBefore;
}

class SharedBehaviour : public ColourTest, public ::testing::WithParamInterface<OpRow> {};

// Takes each op type through the driver's full run, then reads the recorded calls back: the checks
// in order, a single build over the node's own tensors and a single launch.
TEST_P(SharedBehaviour, RunsToOneLaunchWithTheConfiguredExecutor)
{
    const OpRow& row = GetParam();
    auto node = NodeFor(row.op).Build();
    auto result = driver_.Run(*node);
    ASSERT_EQ(result.taskResults, std::vector<uint32_t>{0}) << ::testing::PrintToString(ReportLines());
    EXPECT_TRUE(ReportLines().empty()) << ::testing::PrintToString(ReportLines());

    std::vector<std::string> checks;
    for (const auto& call : CallsOf(CallKind::Check)) {
        EXPECT_EQ(call.executor, row.executor);
        checks.push_back(call.name);
    }
    std::vector<std::string> expectedChecks;
    for (const auto& check : row.checks) {
        expectedChecks.push_back(check.first);
    }
    // RgbToGrayscale has no checks in its row, so here both lists must be empty: a check added to
    // that kernel would fail this line.
    EXPECT_THAT(checks, ElementsAreArray(expectedChecks));

    auto builds = CallsOf(CallKind::Build);
    ASSERT_EQ(builds.size(), 1U);
    EXPECT_EQ(builds[0].executor, row.executor);
    // This is the limit on the driver's road, the same for every row, GaussianBlur included. The
    // smaller buffers that tell the rows apart are passed through RunKernel below.
    EXPECT_EQ(builds[0].argsLimit, 20480U);
    EXPECT_FALSE(builds[0].split);
    ASSERT_EQ(BuiltSettings().size(), 1U);
    EXPECT_THAT(BuiltSettings()[0], HasSubstr(row.setting));
    EXPECT_EQ(builds[0].src.picture_address, node->TensorAddress(0));
    // The output is the node's last tensor, which also holds for op types with a second input,
    // such as AdjustSaturationV2 with its host scalar.
    EXPECT_EQ(builds[0].dst.picture_address, node->TensorAddress(node->IoNum() - 1));
    EXPECT_EQ(CallsOf(CallKind::LaunchOne).size(), 1U);
}

TEST_P(SharedBehaviour, SourcePictureRefusedByTheDescriptorEndsTheArguments)
{
    const OpRow& row = GetParam();
    auto node = NodeFor(row.op).Build();
    // A five-dimensional input is no picture.
    kort::Shape& storage = node->TensorAt(0).storageShape.MutableStorageShape();
    // The count is raised first, so that index 4 belongs to the shape, and then the new dimension
    // gets a value of its own instead of whatever was there.
    storage.SetDimNum(5);
    storage.SetDim(4, 3);
    EXPECT_EQ(BuildArgs(*node, row.op), 0xFFFFFFFFU);
    auto reports = ReportLines();
    ASSERT_FALSE(reports.empty());
    // The kernel's own text must be the last report. Reports of the deeper causes may stand before
    // it and are not compared.
    EXPECT_EQ(reports.back(), std::string("EN9999 ") + row.pictureFailText);
}

TEST_P(SharedBehaviour, MissingProcessorFailsBeforeAnyExecutorIsMade)
{
    mpi_standin::SetProcessorAvailable(false);
    auto node = NodeFor(GetParam().op).Build();
    auto result = driver_.Run(*node);
    ASSERT_EQ(result.taskResults.size(), 1U);
    EXPECT_NE(result.taskResults[0], 0U);
    EXPECT_THAT(ReportLines(), ::testing::Contains("EN9999 imcProcessor_ is nullptr"));
    EXPECT_TRUE(CallsOf(CallKind::Check).empty());
    EXPECT_TRUE(CallsOf(CallKind::Build).empty());
}

// Round k lets the first k checks pass and refuses the next. For AdjustBrightness, round 0 must
// record one check and round 1 two, with neither a build nor a launch in either round.
TEST_P(SharedBehaviour, RefusingCheckStopsTheSetterAndTheBuilder)
{
    const OpRow& row = GetParam();
    for (size_t k = 0; k < row.checks.size(); ++k) {
        SCOPED_TRACE(row.checks[k].first);
        // This must also lift the refusal scripted in the round before. With CheckCommonPara still
        // refusing, round 1 of AdjustBrightness would record one check instead of two.
        ClearRecorded();
        mpi_standin::ScriptCheck(row.checks[k].first, false);
        auto node = NodeFor(row.op).Build();
        auto result = driver_.Run(*node);
        ASSERT_EQ(result.taskResults.size(), 1U);
        EXPECT_NE(result.taskResults[0], 0U);
        EXPECT_THAT(ReportLines(), ::testing::Contains("EN9999 " + row.checks[k].second));
        auto records = LogsEndingWith(row.checks[k].second, DLOG_ERROR);
        ASSERT_EQ(records.size(), 1U);
        EXPECT_EQ(SourceOf(records[0]), KernelSourceOf(row.op) + "/BuildCmdlistBySqeInfo") << records[0];
        auto checks = CallsOf(CallKind::Check);
        ASSERT_EQ(checks.size(), k + 1) << "checks after the refusing one ran";
        // Each check records the settings its executor held when it was asked, which shows whether
        // the setter ran before or after it.
        EXPECT_EQ(checks.back().settings.size(), row.setterBeforeCheck ? 1U : 0U);
        EXPECT_TRUE(CallsOf(CallKind::Build).empty());
        EXPECT_TRUE(CallsOf(CallKind::LaunchOne).empty());
    }
}

TEST_P(SharedBehaviour, ArgumentLimitComesFromTheBufferAndNothingIsSplit)
{
    const OpRow& row = GetParam();
    auto node = NodeFor(row.op).Build();
    ASSERT_EQ(RunKernel(*node, row.op, 10000), 0U) << ::testing::PrintToString(ReportLines());
    auto builds = CallsOf(CallKind::Build);
    ASSERT_EQ(builds.size(), 1U);
    EXPECT_EQ(builds[0].argsLimit, row.limitOf10000);
    EXPECT_FALSE(builds[0].split);
    // The magic word in the first descriptor shows that the builder wrote into the caller's task
    // area.
    EXPECT_EQ(area_[0].words[0], mpi_standin::kDescriptorMagic);
    EXPECT_EQ(info_.sqeNum, TaskCountAfterSuccess(row.op));
}

// The kernel does not refuse a small buffer itself. Nine bytes give 9 / 10 = 0 by integer
// division, or 9 for GaussianBlur, and the builder then fails on that limit.
TEST_P(SharedBehaviour, TinyArgumentBufferReachesTheBuilderAsItsTenth)
{
    const OpRow& row = GetParam();
    auto node = NodeFor(row.op).Build();
    uint32_t result = RunKernel(*node, row.op, 9);
    auto builds = CallsOf(CallKind::Build);
    ASSERT_EQ(builds.size(), 1U);
    const uint32_t built = builds[0].result;
    EXPECT_EQ(builds[0].argsLimit, std::string(row.op) == "GaussianBlur" ? 9U : 0U);
    EXPECT_NE(built, 0U);
    // The builder's number is taken from the record and not written out here, so the test holds
    // for any non-zero failure value.
    EXPECT_EQ(result, row.ownBuildReport ? 0xFFFFFFFFU : built);
}

TEST_P(SharedBehaviour, FailingBuilderResultPassesOnOrBecomesTheKernelsOwnFailure)
{
    const OpRow& row = GetParam();
    mpi_standin::BuildScript script;
    // Any non-zero number other than 0xFFFFFFFF will do: it lets a result passed on be told from
    // one the kernel replaced.
    script.result = 0x7005;
    mpi_standin::ScriptBuild(script);
    auto node = NodeFor(row.op).Build();
    uint32_t result = RunKernel(*node, row.op, 204800);
    EXPECT_EQ(result, row.ownBuildReport ? 0xFFFFFFFFU : 0x7005U);
    EXPECT_EQ(info_.sqeNum, kTaskCountBefore) << "a failed build leaves the task count alone";
    EXPECT_EQ(ReportLines().empty(), !row.ownBuildReport) << ::testing::PrintToString(ReportLines());
}

// The exported launch interface takes task areas from 1 byte: one smaller than the descriptor the
// builder writes is refused before the builder runs, and one of exactly 64 bytes is enough.
TEST_P(SharedBehaviour, TaskAreaBelowOneDescriptorIsRefusedBeforeTheBuilder)
{
    const OpRow& row = GetParam();
    auto node = NodeFor(row.op).Build();
    EXPECT_EQ(RunKernel(*node, row.op, 204800, 63), 0xFFFFFFFFU);
    EXPECT_THAT(ReportLines(), ::testing::Contains("EN0001 value=63 param=sqeSize reason=The task area of 63 bytes "
                                                   "can not hold 64 bytes of task descriptors."));
    EXPECT_TRUE(CallsOf(CallKind::Build).empty());
    // This relies on the task area being all zeros before the run, so a single word written by a
    // refused request shows up.
    for (const Vixo::Sqe& sqe : area_) {
        EXPECT_THAT(sqe.words, ::testing::Each(0U)) << "the area was written";
    }
    ClearRecorded();
    node = NodeFor(row.op).Build();
    EXPECT_EQ(RunKernel(*node, row.op, 204800, 64), 0U) << ::testing::PrintToString(ReportLines());
    EXPECT_EQ(area_[0].words[0], mpi_standin::kDescriptorMagic);
}

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of OpRow. Without it a failure would print the row as raw bytes.
void PrintTo(const OpRow& row, std::ostream* os)
{
    *os << row.op;
}

// The op type becomes the last part of the test name, so each must be unique and made of letters
// and digits, or GoogleTest rejects the suite.
INSTANTIATE_TEST_SUITE_P(ColourOps, SharedBehaviour, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<OpRow>& info) { return std::string(info.param.op); });

}  // namespace
}  // namespace vixo_test
