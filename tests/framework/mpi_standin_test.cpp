#include "mpi_standin/mpi_control.h"
#include "qvl_vixo_mpi/imc_processor.h"
#include "qvl_vixo_mpi/vixo_runtime.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using mpi_standin::CallKind;

// Hands one setter to RecordSetting and one check to ScriptedCheck, so a test can follow a setting
// into the args text and a scripted answer back out.
class ProbeExecutor : public Vixo::Imc::OperatorExecutor {
public:
    using OperatorExecutor::OperatorExecutor;
    const char* Name() const override { return "ProbeExecutor"; }
    void SetLevel(int level) { RecordSetting("SetLevel", std::to_string(level)); }
    bool CheckLevel() const { return ScriptedCheck("CheckLevel"); }
};

class MpiStandin : public ::testing::Test {
protected:
    void SetUp() override
    {
        mpi_standin::Reset();
        // Both baselines are read after the reset; tests compare against them rather than zero, so
        // counts left by earlier tests do not matter.
        liveBefore_ = mpi_standin::LiveReadOnlyMem();
        badBefore_ = mpi_standin::BadReleases();
    }
    void TearDown() override
    {
        mpi_standin::Reset();
        EXPECT_EQ(mpi_standin::LiveReadOnlyMem(), liveBefore_);
    }

    // Each call uses a fresh executor carrying the single setting level 5. argsLimit is separate
    // from the buffer so a test can claim less room than it has, and either pointer may be null to
    // provoke a refusal.
    uint32_t Build(Vixo::Sqe* area, char* args, uint32_t argsLimit)
    {
        ProbeExecutor exec(src_, dst_, checker_);
        exec.SetLevel(5);
        return Vixo::Imc::ImcProcessor::Instance()->CreateTlvListForOpKernel(
            exec, reinterpret_cast<uint32_t*>(area), args, argsLimit, true);
    }

    // The picture addresses are bare markers with no memory behind them. They must only be copied,
    // and show up again in descriptor words 2 and 4.
    zu_imc_pic_info src_{reinterpret_cast<void*>(0x1000), 0, 0, 0, 0, 0, PIXEL_FORMAT_RGB_888};
    zu_imc_pic_info dst_{reinterpret_cast<void*>(0x2000), 0, 0, 0, 0, 0, PIXEL_FORMAT_RGB_888};
    Vixo::Imc::ImcCapacity capacity_;
    // Has to stay below capacity_: members are initialised in declaration order, and this one is
    // built from it.
    Vixo::Imc::ImcParaChecker checker_{capacity_};
    size_t liveBefore_ = 0;
    size_t badBefore_ = 0;
};

TEST_F(MpiStandin, BuildWritesScriptedDescriptorsWithReadOnlyMemoryAndRecordsSettings)
{
    // Result 0, three descriptors, and read-only memory on slots 0 and 2 only.
    mpi_standin::ScriptBuild({0, 3, {0, 2}});
    Vixo::Sqe area[10] = {};
    char args[128] = {};
    ASSERT_EQ(Build(area, args, sizeof(args)), 0U);
    EXPECT_STREQ(args, "ProbeExecutor;SetLevel=5");
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(area[i].words[0], mpi_standin::kDescriptorMagic);
        EXPECT_EQ(area[i].words[1], i);
        EXPECT_EQ(area[i].words[2], 0x1000U);
        EXPECT_EQ(area[i].words[4], 0x2000U);
    }
    EXPECT_NE(area[0].readOnlyMem, 0U);
    EXPECT_EQ(area[1].readOnlyMem, 0U);
    EXPECT_NE(area[2].readOnlyMem, 0U);
    // Slot 3 lies past the scripted three and keeps its zeroes.
    EXPECT_EQ(area[3].words[0], 0U);
    EXPECT_EQ(mpi_standin::LiveReadOnlyMem(), liveBefore_ + 2);
    auto calls = mpi_standin::Calls();
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0].kind, CallKind::Build);
    EXPECT_EQ(calls[0].executor, "ProbeExecutor");
    EXPECT_TRUE(calls[0].split);
    EXPECT_EQ(calls[0].settings.size(), 1U);

    // After a successful build without a launch the caller still owns the memory, so both pieces
    // are freed here. FreeReadOnlyMem also nulls the pointer it is given.
    for (auto* sqe : {&area[0], &area[2]}) {
        void* mem = reinterpret_cast<void*>(sqe->readOnlyMem);
        Vixo::Runtime::FreeReadOnlyMem(mem);
        EXPECT_EQ(mem, nullptr);
    }
}

TEST_F(MpiStandin, BuildFailsAsScriptedOrWhenTheArgumentsDoNotFit)
{
    Vixo::Sqe area[10] = {};
    char args[128] = {};
    // Slot 0 is scripted to get memory, but with result 0x55 the build must leave neither a
    // descriptor nor live memory behind.
    mpi_standin::ScriptBuild({0x55, 1, {0}});
    EXPECT_EQ(Build(area, args, sizeof(args)), 0x55U);
    mpi_standin::ScriptBuild({});
    // The text "ProbeExecutor;SetLevel=5" has 24 characters, so 4 bytes cannot hold it.
    EXPECT_NE(Build(area, args, 4), 0U);
    EXPECT_NE(Build(area, nullptr, sizeof(args)), 0U);
    EXPECT_EQ(area[0].words[0], 0U);
    EXPECT_EQ(mpi_standin::LiveReadOnlyMem(), liveBefore_);
}

TEST_F(MpiStandin, ChecksAnswerAsScriptedAndProcessorCanBeWithheld)
{
    ProbeExecutor exec(src_, dst_, checker_);
    EXPECT_TRUE(exec.CheckLevel());
    mpi_standin::ScriptCheck("CheckLevel", false);
    EXPECT_FALSE(exec.CheckLevel());
    mpi_standin::SetProcessorAvailable(false);
    EXPECT_EQ(Vixo::Imc::ImcProcessor::Instance(), nullptr);
    mpi_standin::Reset();
    EXPECT_NE(Vixo::Imc::ImcProcessor::Instance(), nullptr);
}

TEST_F(MpiStandin, LaunchesTakeReadOnlyMemoryAndFailAtTheScriptedCall)
{
    Vixo::Sqe sqes[3] = {};
    mpi_standin::AttachReadOnlyMem(sqes[0]);
    mpi_standin::AttachReadOnlyMem(sqes[2]);
    // Launch calls count from 0: the single launch is call 0 and succeeds, the vector launch is
    // call 1 and fails as a whole.
    mpi_standin::FailLaunchCall(1, 0x99);
    void* stream = reinterpret_cast<void*>(0x5);
    EXPECT_EQ(Vixo::Runtime::LaunchTarvo(sqes[0], stream, false), 0U);
    EXPECT_EQ(Vixo::Runtime::LaunchTarvo(std::vector<Vixo::Sqe>(sqes + 1, sqes + 3), stream, false), 0x99U);
    // The memory of sqes[2] is gone although its launch failed: a launch takes ownership whatever
    // it returns.
    EXPECT_EQ(mpi_standin::LiveReadOnlyMem(), liveBefore_);
    auto calls = mpi_standin::Calls();
    ASSERT_EQ(calls.size(), 2U);
    EXPECT_EQ(calls[0].kind, CallKind::LaunchOne);
    EXPECT_EQ(calls[0].stream, stream);
    EXPECT_EQ(calls[1].kind, CallKind::LaunchMany);
    EXPECT_EQ(calls[1].sqes.size(), 2U);
    EXPECT_EQ(calls[1].result, 0x99U);
}

// With recording off the calls take a road without the lock; what a test scripted must still hold.
TEST_F(MpiStandin, WithRecordingOffScriptsStillAnswerAndReadOnlyMemoryIsStillTaken)
{
    mpi_standin::SetRecording(false);
    Vixo::Sqe area[10] = {};
    char args[128] = {};
    EXPECT_EQ(Build(area, args, sizeof(args)), 0U);
    EXPECT_EQ(area[0].words[0], mpi_standin::kDescriptorMagic);
    // Too little room for the args and a missing descriptor area have distinct codes, 0x7002 and
    // 0x7003.
    EXPECT_EQ(Build(area, args, 4), 0x7002U);
    EXPECT_EQ(Build(nullptr, args, sizeof(args)), 0x7003U);

    mpi_standin::ScriptBuild({0x77, 1, {}});
    EXPECT_EQ(Build(area, args, sizeof(args)), 0x77U);
    mpi_standin::Reset();
    mpi_standin::ScriptCheck("CheckLevel", false);
    ProbeExecutor exec(src_, dst_, checker_);
    EXPECT_FALSE(exec.CheckLevel());
    mpi_standin::Reset();
    mpi_standin::FailLaunchCall(0, 0x98);
    void* stream = reinterpret_cast<void*>(0x5);
    EXPECT_EQ(Vixo::Runtime::LaunchTarvo(area[0], stream, false), 0x98U);
    mpi_standin::Reset();
    EXPECT_EQ(Vixo::Runtime::LaunchTarvo(area[0], stream, false), 0U);

    mpi_standin::AttachReadOnlyMem(area[1]);
    EXPECT_EQ(Vixo::Runtime::LaunchTarvo(area[1], stream, false), 0U);
    EXPECT_EQ(mpi_standin::LiveReadOnlyMem(), liveBefore_);
    EXPECT_TRUE(mpi_standin::Calls().empty());
    // The launches after the last Reset left no record, so the switch outlives Reset and must be
    // turned back on for later tests.
    mpi_standin::SetRecording(true);
}

TEST_F(MpiStandin, ReleasingMemoryTwiceOrAfterALaunchCountsAsBadRelease)
{
    Vixo::Sqe sqe{};
    void* mem = reinterpret_cast<void*>(mpi_standin::AttachReadOnlyMem(sqe));
    // The first release nulls mem, so a second variable is needed to offer the same address again.
    void* copy = mem;
    Vixo::Runtime::FreeReadOnlyMem(mem);
    EXPECT_EQ(mpi_standin::BadReleases(), badBefore_);
    Vixo::Runtime::FreeReadOnlyMem(copy);
    EXPECT_EQ(mpi_standin::BadReleases(), badBefore_ + 1);

    mpi_standin::AttachReadOnlyMem(sqe);
    Vixo::Runtime::LaunchTarvo(sqe, reinterpret_cast<void*>(0x5), false);
    // The launch already took this memory, so freeing the address still held in the descriptor is
    // the second bad release.
    void* launched = reinterpret_cast<void*>(sqe.readOnlyMem);
    Vixo::Runtime::FreeReadOnlyMem(launched);
    EXPECT_EQ(mpi_standin::BadReleases(), badBefore_ + 2);
}

}  // namespace
