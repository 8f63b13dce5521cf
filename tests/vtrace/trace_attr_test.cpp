/*
 * Scripts the driver's answers and the flush timeout variable, runs TraceAttrInit, and checks the
 * getters and log records that follow from them. The fixture puts answers, variable and records
 * back before each test, so a test sets only what differs from the defaults. Tests that loop over
 * cases call TraceAttrExit after each round, so that every init follows an exit. The test that
 * changes the user id works in a child process and reports back through its exit code.
 */
#include "trace_test_support.h"
#include "utrace/trace_attr.h"
#include "utrace/trace_driver.h"
#include "velmar_hal/hal_control.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

using vtrace_test::CountMessages;
using velmar_hal::Query;

// TearDown runs even when an ASSERT leaves a test early, so an init cannot leak into the next
// test. It also runs after tests that never called init or have already called exit, so
// TraceAttrExit has to accept being called with nothing to undo.
class TraceAttrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        velmar_hal::ResetAnswers();
        // A value inherited from the shell would otherwise replace the default timeout of 0 that
        // the first test expects.
        unsetenv("VELMAR_LOG_DEVICE_FLUSH_TIMEOUT");
        velmarlog::ClearRecords();
    }
    void TearDown() override
    {
        TraceAttrExit();
        velmar_hal::ResetAnswers();
        unsetenv("VELMAR_LOG_DEVICE_FLUSH_TIMEOUT");
    }
};

TEST_F(TraceAttrTest, HostSideFillsIdsTimeAndVersion)
{
    velmar_hal::SetAnswer(Query::ApiVersion, DRV_ERROR_NONE, 500000);
    ASSERT_EQ(TraceAttrInit(), TRACE_SUCCESS);
    EXPECT_TRUE(VtraceCheckSupported());
    EXPECT_TRUE(VtraceCheckApiVersion());
    EXPECT_EQ(TraceAttrGetApiVersion(), 500000U);
    EXPECT_EQ(TraceAttrGetPid(), getpid());
    EXPECT_EQ(TraceAttrGetPgid(), getpgrp());
    EXPECT_EQ(TraceAttrGetUid(), getuid());
    // The text changes from run to run, so only its length is checked.
    EXPECT_EQ(std::strlen(TraceAttrGetTime()), 20U);
    EXPECT_EQ(TraceGetTimeout(), 0);
    EXPECT_EQ(CountMessages(DLOG_INFO, "doesn't set env, use default timeout=0."), 1);
    // Searched by hand because the module number has to carry the run log flag as well, and
    // CountMessages is given only a level and a text.
    bool runLog = false;
    for (const velmarlog::Record& r : velmarlog::Records()) {
        runLog |= r.module == (71 | DLOG_RUN_LOG_FLAG) &&
                  r.text.find("attr init success, timeout=0, driver version=500000.") != std::string::npos;
    }
    EXPECT_TRUE(runLog);
}

TEST_F(TraceAttrTest, DriverAnswersDecideThePlatform)
{
    struct Case {
        const char* name;
        Query query;
        drvError_t result;
        uint32_t value;
        uint32_t platform;
        uint32_t version;  // with the stand-in's default version 467734
        const char* error;
    };
    // Each case overrides one answer and leaves the rest at their defaults. "other platform"
    // therefore still reads version 467734, while the refused platform query delivers the value 1
    // along with its error and that value must not be used. An unsupported device count ends in
    // the same unknown platform as a refused one, but without an error record.
    const Case cases[] = {
        {"other platform", Query::PlatformInfo, DRV_ERROR_NONE, 0, 0, 467734, nullptr},
        {"platform refused", Query::PlatformInfo, DRV_ERROR_INNER_ERR, 1, TRACE_PLATFORM_UNKNOWN, 0,
         "get platform info failed, drvErr=7."},
        {"device count not supported", Query::DevNum, DRV_ERROR_NOT_SUPPORT, 0, TRACE_PLATFORM_UNKNOWN, 0, nullptr},
        {"device count refused", Query::DevNum, DRV_ERROR_INNER_ERR, 0, TRACE_PLATFORM_UNKNOWN, 0,
         "get device num failed, drvErr=7."},
        {"version refused", Query::ApiVersion, DRV_ERROR_INNER_ERR, 0, TRACE_PLATFORM_HOST, 0,
         "get api version failed, drvErr=7."},
    };
    for (const Case& c : cases) {
        // Without this the refused platform query would still be in force when the device count
        // cases run.
        velmar_hal::ResetAnswers();
        velmarlog::ClearRecords();
        velmar_hal::SetAnswer(c.query, c.result, c.value);
        ASSERT_EQ(TraceAttrInit(), TRACE_SUCCESS) << c.name;
        EXPECT_EQ(TraceAttrGetPlatform(), c.platform) << c.name;
        EXPECT_EQ(VtraceCheckSupported(), c.platform == TRACE_PLATFORM_HOST) << c.name;
        EXPECT_EQ(TraceAttrGetApiVersion(), c.version) << c.name;
        // Off the host the init still succeeds but leaves the process id at 0 and the time empty.
        if (c.platform != TRACE_PLATFORM_HOST) {
            EXPECT_EQ(TraceAttrGetPid(), 0) << c.name;
            EXPECT_STREQ(TraceAttrGetTime(), "") << c.name;
        }
        // All error records are counted, not just the expected one, so an extra error from a later
        // step fails the case too.
        EXPECT_EQ(vtrace_test::Messages(DLOG_ERROR).size(), c.error != nullptr ? 1U : 0U) << c.name;
        if (c.error != nullptr) {
            EXPECT_EQ(CountMessages(DLOG_ERROR, c.error), 1) << c.name;
        }
        TraceAttrExit();
    }
}

TEST_F(TraceAttrTest, DeviceSideStillKnowsTheApiVersion)
{
    // The platform answer 2 makes tracing unsupported, yet the version is still fetched: the two
    // checks are independent.
    velmar_hal::SetAnswer(Query::PlatformInfo, DRV_ERROR_NONE, 2);
    velmar_hal::SetAnswer(Query::ApiVersion, DRV_ERROR_NONE, 467734);
    ASSERT_EQ(TraceAttrInit(), TRACE_SUCCESS);
    EXPECT_FALSE(VtraceCheckSupported());
    EXPECT_TRUE(VtraceCheckApiVersion());
}

TEST_F(TraceAttrTest, ApiVersionThreshold)
{
    // The limit is inclusive: 467733 is one too low, 467734 is just enough.
    for (uint32_t version : {467733U, 467734U}) {
        velmar_hal::SetAnswer(Query::ApiVersion, DRV_ERROR_NONE, version);
        ASSERT_EQ(TraceAttrInit(), TRACE_SUCCESS);
        EXPECT_EQ(VtraceCheckApiVersion(), version == 467734U) << version;
        TraceAttrExit();
    }
}

TEST_F(TraceAttrTest, FlushTimeoutFromTheEnvironment)
{
    struct Case {
        const char* value;
        int32_t timeout;
        bool warned;
    };
    // 180000 is the largest accepted value and 180001 the first refused. 2147483648 is one more
    // than an int32_t holds, and the twenty nines do not fit in 64 bits either. Both "0" and a
    // refused value give timeout 0, so only the warning tells them apart.
    const Case cases[] = {
        {"180000", 180000, false}, {"0", 0, false},        {"250", 250, false},
        {"180001", 0, true},       {"-1", 0, true},        {"12ab", 0, true},
        {"", 0, true},             {"2147483648", 0, true}, {"99999999999999999999", 0, true},
    };
    for (const Case& c : cases) {
        velmarlog::ClearRecords();
        setenv("VELMAR_LOG_DEVICE_FLUSH_TIMEOUT", c.value, 1);
        ASSERT_EQ(TraceAttrInit(), TRACE_SUCCESS) << c.value;
        EXPECT_EQ(TraceGetTimeout(), c.timeout) << c.value;
        EXPECT_EQ(CountMessages(DLOG_WARN, "env is invalid, use default timeout=0."), c.warned ? 1 : 0) << c.value;
        TraceAttrExit();
    }
}

TEST_F(TraceAttrTest, UserWithoutPasswordEntryFailsTheInit)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can take a user id without a password entry";
    }
    // Giving up root cannot be left to the test process, where the later tests run. Exit code 90
    // means the user could not be changed, 91 that the init did not fail, and 92 that the records
    // were wrong.
    vtrace_test::ChildExit exit = vtrace_test::RunInChild([] {
        const long uid = vtrace_test::BecomeUserWithoutPasswordEntry();
        if (uid < 0) {
            return 90;
        }
        velmarlog::ClearRecords();
        if (TraceAttrInit() != TRACE_FAILURE) {
            return 91;
        }
        if (CountMessages(DLOG_ERROR, "get uid and gid failed, uid=" + std::to_string(uid) + ", strerr=") != 1 ||
            CountMessages(DLOG_ERROR, "init attr id failed.") != 1) {
            return 92;
        }
        return 0;
    });
    EXPECT_FALSE(exit.bySignal);
    EXPECT_EQ(exit.code, 0);
}

// Runs no TraceAttrInit, so it depends on the TearDown of earlier tests having released the driver
// functions. The call then has to fail with a record instead of jumping through an unset pointer.
TEST_F(TraceAttrTest, DriverCallsFailWithoutTheLibraryBound)
{
    uint32_t value = 0;
    EXPECT_EQ(TraceDrvGetPlatformInfo(&value), TRACE_FAILURE);
    EXPECT_EQ(CountMessages(DLOG_ERROR, "can not find function\"drvGetPlatformInfo\"."), 1);
}

}  // namespace
