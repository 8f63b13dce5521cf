// The public functions' gates: on another platform every gated function only warns and answers
// that it is not supported; device reports also need a recent driver.
#include "trace_test_support.h"
#include "utrace/trace_core.h"
#include "utrace/vtrace_api.h"
#include "velmar_hal/hal_control.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using vtrace_test::CountMessages;

// Runs each test against a chosen platform and driver version: Load sets the driver's answers and
// the work path, then initializes tracing, and TearDown undoes this. There is no SetUp, so a test
// has to call Load itself before any public function.
class VtraceApiGateTest : public ::testing::Test {
protected:
    void Load(uint32_t platform, uint32_t apiVersion)
    {
        // Both answers are in place before TraceInit, so whatever it asks the driver already gets
        // the values under test.
        velmar_hal::SetAnswer(velmar_hal::Query::PlatformInfo, DRV_ERROR_NONE, platform);
        velmar_hal::SetAnswer(velmar_hal::Query::ApiVersion, DRV_ERROR_NONE, apiVersion);
        setenv("VELMAR_WORK_PATH", root_.Path().c_str(), 1);
        TraceInit();
        velmarlog::ClearRecords();
    }
    void TearDown() override
    {
        // Tracing stops while the preset answers and the work path still hold; root_ outlives this
        // too, since members are destroyed after TearDown.
        TraceExit();
        velmar_hal::ResetAnswers();
        unsetenv("VELMAR_WORK_PATH");
    }
    vtrace_test::ScratchDir root_;
};

TEST_F(VtraceApiGateTest, DeviceSideAnswersNotSupported)
{
    Load(0, 467734);
    TraceAttr attr = {};
    TraceEventAttr eventAttr = {};
    struct Case {
        // Holds the name printed in the warning, which for VtraceCreateWithAttr is VtraceCreate,
        // so two rows expect the same text.
        const char* warning;
        std::function<long long()> call;
        long long result;
    } cases[] = {
        {"VtraceCreate", [] { return VtraceCreate(TRACER_TYPE_SCHEDULE, "x"); }, -2},
        {"VtraceCreate", [&] { return VtraceCreateWithAttr(TRACER_TYPE_SCHEDULE, "x", &attr); }, -2},
        {"VtraceGetHandle", [] { return VtraceGetHandle(TRACER_TYPE_SCHEDULE, "x"); }, -2},
        {"VtraceSave", [] { return VtraceSave(TRACER_TYPE_SCHEDULE, true); }, -5},
        {"VtraceEventCreate", [] { return VtraceEventCreate("e"); }, -2},
        {"VtraceEventGetHandle", [] { return VtraceEventGetHandle("e"); }, -2},
        {"VtraceEventBindTrace", [] { return VtraceEventBindTrace(1, 1); }, -5},
        {"VtraceEventSetAttr", [&] { return VtraceEventSetAttr(1, &eventAttr); }, -5},
        {"VtraceEventReport", [] { return VtraceEventReport(1); }, -5},
        {"VtraceReportStart", [] { return VtraceReportStart(0); }, -5},
        {"VtraceDestroy", [] { VtraceDestroy(1); return 0LL; }, 0},
        {"VtraceEventDestroy", [] { VtraceEventDestroy(1); return 0LL; }, 0},
        {"VtraceReportStop", [] { VtraceReportStop(0); return 0LL; }, 0},
    };
    for (const Case& c : cases) {
        // Without this, the second VtraceCreate row would also count the warning of the first and
        // find 2.
        velmarlog::ClearRecords();
        EXPECT_EQ(c.call(), c.result) << c.warning;
        EXPECT_EQ(CountMessages(DLOG_WARN, std::string(c.warning) + " is not supported on device side"), 1)
            << c.warning;
        EXPECT_TRUE(vtrace_test::Messages(DLOG_ERROR).empty()) << c.warning;
    }
    // Submitting stays outside the table: it answers -1 here, not one of the unsupported codes -2
    // or -5.
    EXPECT_EQ(VtraceSubmit(1, "x", 1), -1);
}

TEST_F(VtraceApiGateTest, DeviceReportsNeedARecentDriver)
{
    // The version is one below the 467734 used above, with platform 1 so that the platform gate
    // does not answer first.
    Load(1, 467733);
    EXPECT_EQ(VtraceReportStart(0), -5);
    EXPECT_EQ(CountMessages(DLOG_WARN, "VtraceReportStart is not supported in current driver version"), 1);
    VtraceReportStop(0);
    EXPECT_EQ(CountMessages(DLOG_WARN, "VtraceReportStop is not supported in current driver version"), 1);
    EXPECT_GT(VtraceCreate(TRACER_TYPE_SCHEDULE, "still traced"), 0);
}

}  // namespace
