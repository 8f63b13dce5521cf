/*
 * Checks how log lines are recorded and how level checks are answered and counted. A check answers
 * 1 when the message level reaches the limit, which is the module's own level if one is set and
 * the general level otherwise. Both kinds of level outlast a test, so the fixture puts them back.
 */
#include "velmarlog/log.h"
#include "velmarlog/log_control.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class VelmarLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        velmarlog::ClearRecords();
        velmarlog::SetEnabledLevel(DLOG_DEBUG);
    }
    void TearDown() override
    {
        // SetUp does not clear module levels, so without this they would carry over into the next
        // test.
        velmarlog::SetEnabledLevel(DLOG_DEBUG);
        velmarlog::ClearModuleLevels();
    }
};

TEST_F(VelmarLog, RecordsKeepModuleLevelFormAndFormattedText)
{
    DlogRecord(6, DLOG_ERROR, "[%s:%d] x=%u", "file", 12, 7U);
    DlogRecordForC(71 | DLOG_RUN_LOG_FLAG, DLOG_INFO, "started %s", "ok");
    auto records = velmarlog::Records();
    ASSERT_EQ(records.size(), 2U);
    EXPECT_EQ(records[0].module, 6);
    EXPECT_EQ(records[0].level, DLOG_ERROR);
    EXPECT_FALSE(records[0].cForm);
    EXPECT_EQ(records[0].text, "[file:12] x=7");
    // The record keeps the flag as part of the module number.
    EXPECT_EQ(records[1].module, 71 | DLOG_RUN_LOG_FLAG);
    EXPECT_TRUE(records[1].cForm);
    EXPECT_EQ(records[1].text, "started ok");
}

TEST_F(VelmarLog, LevelCheckFollowsEnabledLevel)
{
    velmarlog::SetEnabledLevel(DLOG_WARN);
    // The fixture does not reset this counter, so only the difference means anything.
    unsigned long before = velmarlog::LevelChecks();
    EXPECT_EQ(CheckLogLevel(6, DLOG_INFO), 0);
    EXPECT_EQ(CheckLogLevel(6, DLOG_WARN), 1);
    EXPECT_EQ(CheckLogLevelForC(71, DLOG_DEBUG), 0);
    EXPECT_EQ(CheckLogLevelForC(71, DLOG_ERROR), 1);
    EXPECT_EQ(velmarlog::LevelChecks() - before, 4UL);
}

TEST_F(VelmarLog, ModuleLevelsAnswerForTheirModuleOnly)
{
    // Level 4 shuts out even DLOG_ERROR, as modules 5 and 7 show, so an answer of 1 can come only
    // from a module's own level.
    velmarlog::SetEnabledLevel(4);
    ASSERT_TRUE(velmarlog::SetModuleLevel(6, DLOG_INFO));
    ASSERT_TRUE(velmarlog::SetModuleLevel(71, DLOG_ERROR));
    EXPECT_FALSE(velmarlog::SetModuleLevel(128, DLOG_DEBUG));
    EXPECT_FALSE(velmarlog::SetModuleLevel(-1, DLOG_DEBUG));
    EXPECT_EQ(CheckLogLevel(6, DLOG_DEBUG), 0);
    EXPECT_EQ(CheckLogLevel(6, DLOG_INFO), 1);
    EXPECT_EQ(CheckLogLevel(5, DLOG_ERROR), 0);
    EXPECT_EQ(CheckLogLevel(7, DLOG_ERROR), 0);
    // The flag is ignored in the lookup: the level set for plain 71 applies.
    EXPECT_EQ(CheckLogLevelForC(71 | DLOG_RUN_LOG_FLAG, DLOG_WARN), 0);
    EXPECT_EQ(CheckLogLevelForC(71 | DLOG_RUN_LOG_FLAG, DLOG_ERROR), 1);
    // A module beyond the table follows the level for every module.
    EXPECT_EQ(CheckLogLevel(500, DLOG_ERROR), 0);
    velmarlog::ClearModuleLevels();
    velmarlog::SetEnabledLevel(DLOG_WARN);
    // With its own level gone, module 6 refuses the INFO it accepted above.
    EXPECT_EQ(CheckLogLevel(6, DLOG_INFO), 0);
    EXPECT_EQ(CheckLogLevel(500, DLOG_WARN), 1);
}

TEST_F(VelmarLog, LevelChecksAreCountedPerThread)
{
    unsigned long before = velmarlog::LevelChecks();
    unsigned long otherThread = 0;
    // The new thread's count starts at zero, so its total is exactly 2. Joining before the read
    // makes otherThread visible here.
    std::thread([&]() {
        (void)CheckLogLevel(6, DLOG_INFO);
        (void)CheckLogLevel(6, DLOG_INFO);
        otherThread = velmarlog::LevelChecks();
    }).join();
    EXPECT_EQ(otherThread, 2UL);
    EXPECT_EQ(velmarlog::LevelChecks(), before);
}

}  // namespace
