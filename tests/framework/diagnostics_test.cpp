/*
 * Checks the logging and reporting macros by reading back what they leave in two places, the log
 * and the error manager. A report macro writes its log record and then, if the text is usable, an
 * entry for the error manager. Levels and records are shared by the whole process, so the fixture
 * clears the records and enables the debug level before each test. The expected records are built
 * from the same pieces: file, function, line, thread id, code and text.
 */
#include "framework/VixoLog.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

#include "record_match.h"
#include "records.h"

namespace {

using vixo_test::ErrorRecord;
using vixo_test::LineIn;
using vixo_test::LogTexts;
using vixo_test::PlainRecord;
using vixo_test::ReportLines;

class Diagnostics : public ::testing::Test {
protected:
    void SetUp() override
    {
        vixo_test::ClearRecorded();
        velmarlog::SetEnabledLevel(DLOG_DEBUG);
    }
    // The level outlives a test, and two tests here raise it. TearDown also runs after a failed
    // ASSERT, so the next test starts with the debug level again.
    void TearDown() override { velmarlog::SetEnabledLevel(DLOG_DEBUG); }
    // Asks the kernel directly and not vixo::GetTid, so that the expected records do not rest on a
    // function this suite tests.
    std::string Tid() const { return std::to_string(static_cast<int32_t>(syscall(SYS_gettid))); }
};

TEST_F(Diagnostics, InvalidValueReportWritesOneRecordThenEn0001WithTheFormattedReason)
{
    VIXO_REPORT_INVALID_VALUE("sqeCount", std::to_string(11), "sqeCount is %u, greater than max count %u.", 11U, 10U);
    auto texts = LogTexts(DLOG_ERROR);
    ASSERT_EQ(texts.size(), 1U);
    // The line number is taken from the record itself, which keeps the test valid when code above
    // it moves. TestBody is the method that GoogleTest makes of a test's body, hence the function
    // name.
    EXPECT_EQ(texts[0], ErrorRecord("diagnostics_test", "TestBody", LineIn(texts[0]), Tid(), "0xa0078003",
                                                       "value [11] for [sqeCount] is invalid. sqeCount is 11, "
                                                       "greater than max count 10."))
        << texts[0];
    EXPECT_EQ(ReportLines(), std::vector<std::string>{"EN0001 value=11 param=sqeCount reason=sqeCount is 11, greater "
                                                      "than max count 10."});
}

TEST_F(Diagnostics, InvalidValueWithAnEmptyOrOversizedReasonKeepsOnlyTheRecord)
{
    // Neither an empty reason nor one of 1024 characters reaches the error manager, but each call
    // still writes its log record, which makes two.
    VIXO_REPORT_INVALID_VALUE("p", "v", "%s", "");
    VIXO_REPORT_INVALID_VALUE("p", "v", "%s", std::string(1024, 'r').c_str());
    EXPECT_EQ(LogTexts(DLOG_ERROR).size(), 2U);
    EXPECT_TRUE(ReportLines().empty());
}

TEST_F(Diagnostics, NullArgumentReportWritesPlainAndCodedRecordsThenEn0003)
{
    VIXO_REPORT_NULL_ARG("runtimeAttrPtr");
    auto texts = LogTexts(DLOG_ERROR);
    // One call gives two records: a plain one without thread id and code, then one with both.
    ASSERT_EQ(texts.size(), 2U);
    EXPECT_EQ(texts[0], PlainRecord("diagnostics_test", "TestBody", LineIn(texts[0]),
                                                       "Argument [runtimeAttrPtr] must not be null."))
        << texts[0];
    EXPECT_EQ(texts[1], ErrorRecord("diagnostics_test", "TestBody", LineIn(texts[1]), Tid(), "0xa0078006",
                                                       "param[runtimeAttrPtr] is nullptr"))
        << texts[1];
    EXPECT_EQ(ReportLines(), std::vector<std::string>{"EN0003 param=runtimeAttrPtr"});
}

TEST_F(Diagnostics, InnerErrorReportPassesFileFunctionLineAndText)
{
    // The newline at the end belongs to the caller's format and must come through unchanged in the
    // record and in the report.
    VIXO_REPORT_INNER_ERR("Build kernel [%s] args fail, ret = %d\n", "X", 5);
    auto texts = LogTexts(DLOG_ERROR);
    ASSERT_EQ(texts.size(), 1U);
    const std::string line = LineIn(texts[0]);
    EXPECT_EQ(texts[0], ErrorRecord("diagnostics_test", "TestBody", line, Tid(), "0xa0078015",
                                    "Build kernel [X] args fail, ret = 5\n"));
    auto reports = error_manager_standin::Reports();
    ASSERT_EQ(reports.size(), 1U);
    EXPECT_TRUE(reports[0].inner);
    EXPECT_EQ(reports[0].code, "EN9999");
    EXPECT_EQ(reports[0].file, "diagnostics_test");
    EXPECT_EQ(reports[0].function, "TestBody");
    // Ties the two outputs together: the report must name the same line as the record.
    EXPECT_EQ(std::to_string(reports[0].line), line);
    EXPECT_EQ(reports[0].text, "Build kernel [X] args fail, ret = 5\n");
}

int g_evaluations = 0;
// Counts its own calls. Used as a log argument, it shows whether the macro evaluated its
// arguments.
int Evaluated()
{
    return ++g_evaluations;
}

TEST_F(Diagnostics, DisabledLevelsFormatNothingWhileErrorsStillGoOut)
{
    velmarlog::SetEnabledLevel(DLOG_ERROR);
    g_evaluations = 0;
    VIXO_LOGD("debug %d", Evaluated());
    VIXO_LOGI("info %d", Evaluated());
    VIXO_LOGW("warn %d", Evaluated());
    // A macro that evaluated its arguments before it checked the level would leave 3 here.
    EXPECT_EQ(g_evaluations, 0);
    EXPECT_TRUE(LogTexts().empty());
    VIXO_REPORT_INNER_ERR("still %d", 1);
    EXPECT_EQ(LogTexts(DLOG_ERROR).size(), 1U);

    velmarlog::SetEnabledLevel(DLOG_DEBUG);
    VIXO_LOGW("warn %d", 3);
    auto warnings = LogTexts(DLOG_WARN);
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_EQ(warnings[0], PlainRecord("diagnostics_test", "TestBody", LineIn(warnings[0]), "warn 3")) << warnings[0];
}

// With every other module silenced, the library's records still go out, all under module 6.
TEST_F(Diagnostics, RecordsAreCheckedAndWrittenUnderTheLibrarysModule)
{
    velmarlog::SetEnabledLevel(4);
    // Only module 6 is opened again after the general level is closed. A macro that asked for the
    // level of another module would drop its record, and fewer than 3 would remain.
    ASSERT_TRUE(velmarlog::SetModuleLevel(6, DLOG_DEBUG));
    VIXO_LOGD("debug %d", 1);
    VIXO_LOGW("warn %d", 2);
    VIXO_REPORT_INNER_ERR("error %d", 3);
    // Cleared before the checks, because a failed ASSERT leaves the test at once and TearDown
    // resets only the general level.
    velmarlog::ClearModuleLevels();
    auto records = velmarlog::Records();
    ASSERT_EQ(records.size(), 3U);
    for (const auto& record : records) {
        EXPECT_EQ(record.module, 6) << record.text;
    }
}

TEST_F(Diagnostics, ThreadIdIsTheCallersKernelThreadIdAndStaysPerThread)
{
    const int32_t own = static_cast<int32_t>(syscall(SYS_gettid));
    EXPECT_EQ(vixo::GetTid(), own);
    // Asked twice, so that a remembered id is checked as well as a fresh one.
    EXPECT_EQ(vixo::GetTid(), own);
    int32_t other = 0;
    int32_t otherKernel = 0;
    std::thread t([&]() {
        // An id remembered for the whole process and not per thread would give this thread the id
        // of the first.
        other = vixo::GetTid();
        otherKernel = static_cast<int32_t>(syscall(SYS_gettid));
    });
    // other and otherKernel are plain integers, so they may be read only after the join.
    t.join();
    EXPECT_EQ(other, otherKernel);
    EXPECT_NE(other, own);
}

}  // namespace
