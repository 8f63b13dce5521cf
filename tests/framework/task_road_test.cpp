#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

#include "record_match.h"
#include "road_test_fixture.h"

namespace vixo_test {
namespace {

using mpi_standin::CallKind;
// This is -1 as an unsigned 32-bit value, which is why the messages below print ret=-1.
constexpr uint32_t kFailed = 0xFFFFFFFFU;

// Answers only operation 0, moving the address up by 0x100, so 0xA000 becomes 0xA100. Other
// operations fail and leave result untouched.
uint32_t TranslatingManager(const void* addr, uint32_t operation, void** result)
{
    if (operation != 0) {
        return 1;
    }
    *result = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(addr) + 0x100);
    return 0;
}

// Writes a bad address and still returns failure, so a caller that ignored the return code would
// pass 0xBAD on to the kernel.
uint32_t RefusingManager(const void*, uint32_t, void** result)
{
    *result = reinterpret_cast<void*>(0xBAD);
    return 3;
}

using TaskRoad = RoadTest;

TEST_F(TaskRoad, OneInputOneOutputWithoutWorkspaceLaunchesOneDescriptorOnTheStream)
{
    auto node = OneInOneOut().Build();
    auto result = driver_.Run(*node);
    EXPECT_EQ(result.createResult, 0U);
    EXPECT_EQ(result.workspaceResult, 0U);
    EXPECT_TRUE(result.workspaceSizes.empty());
    ASSERT_EQ(result.taskResults, std::vector<uint32_t>{0});

    KernelSeen seen = LastSeen();
    EXPECT_EQ(seen.opType, kScriptedOp);
    // Tensor addresses arrive with the input first and the output after it; without workspace
    // nothing follows them.
    EXPECT_EQ(seen.ioAddrs, (std::vector<void*>{node->TensorAddress(0), node->TensorAddress(1)}));
    EXPECT_TRUE(seen.sqeAreaCleared);
    EXPECT_EQ(seen.sqeSize, 640U);
    EXPECT_EQ(seen.sqeNum, 1U);
    EXPECT_EQ(seen.argsSize, 204800U);
    EXPECT_NE(seen.argsPtr, nullptr);
    EXPECT_EQ(seen.objectsMade, 2U);  // one for the workspace request, one for the task request

    auto launches = CallsOf(CallKind::LaunchOne);
    ASSERT_EQ(launches.size(), 1U);
    EXPECT_EQ(launches[0].stream, node->Stream());
    EXPECT_EQ(launches[0].sqes[0].words[0], mpi_standin::kDescriptorMagic);
    EXPECT_TRUE(CallsOf(CallKind::LaunchMany).empty());
    EXPECT_TRUE(ReportLines().empty());

    auto enter = LogsEndingWith("enter vixo runtime kernel.", DLOG_DEBUG);
    ASSERT_EQ(enter.size(), 1U);
    EXPECT_EQ(enter[0], RtRecord("GenerateSqeAndLaunchTask", LineIn(enter[0]), "enter vixo runtime kernel."))
        << enter[0];
}

TEST_F(TaskRoad, AddressManagersTranslateAndARefusalIsNamedByTheCommandBuilding)
{
    void* storage = reinterpret_cast<void*>(0xA000);
    auto node = NodeBuilder(kScriptedOp)
                    .Input({{1, 16, 16, 3}, ko::FORMAT_NHWC, ko::DT_UINT8, storage, TranslatingManager})
                    .Input({{1, 16, 16, 3}, ko::FORMAT_NHWC, ko::DT_UINT8, nullptr, RefusingManager})
                    .Output({{1, 16, 16, 3}})
                    .Build();
    auto result = driver_.Run(*node);
    EXPECT_EQ(result.taskResults, std::vector<uint32_t>{kFailed});
    // Pointers count from 0, so number 1 is the second input. The refused address arrives as null,
    // not as the 0xBAD the manager wrote.
    EXPECT_EQ(LogsEndingWith("The 1 pointer of ioAddrs is nullptr.", DLOG_ERROR).size(), 1U);
    EXPECT_EQ(LogsEndingWith("build vixo cmdlistV2 failed, ret=-1.", DLOG_ERROR).size(), 1U);

    // With the refusing input left out the same translation succeeds, which pins the failure above
    // on the refusal.
    auto translated = NodeBuilder(kScriptedOp)
                          .Input({{1, 16, 16, 3}, ko::FORMAT_NHWC, ko::DT_UINT8, storage, TranslatingManager})
                          .Output({{1, 16, 16, 3}})
                          .Build();
    EXPECT_EQ(driver_.Run(*translated).taskResults, std::vector<uint32_t>{0});
    EXPECT_EQ(LastSeen().ioAddrs[0], reinterpret_cast<void*>(0xA100));
}

TEST_F(TaskRoad, KernelTaskCountDecidesHowManyDescriptorsAreLaunchedOneByOne)
{
    KernelScript script;
    script.sqeNum = 3;
    SetKernelScript(script);
    mpi_standin::ScriptBuild({0, 3, {}});
    // A name that differs from a JPEG op type only in letter case keeps the one-by-one launch.
    for (const char* op : {kScriptedOp, kCaseVariantJpegOp}) {
        mpi_standin::Reset();
        mpi_standin::ScriptBuild({0, 3, {}});
        auto node = OneInOneOut(op).Build();
        EXPECT_EQ(driver_.Run(*node).taskResults, std::vector<uint32_t>{0}) << op;
        auto launches = CallsOf(CallKind::LaunchOne);
        ASSERT_EQ(launches.size(), 3U) << op;
        for (uint32_t i = 0; i < 3; ++i) {
            // Word 1 holds the slot index, so this checks that descriptors are launched in slot
            // order.
            EXPECT_EQ(launches[i].sqes[0].words[1], i);
        }
        EXPECT_TRUE(CallsOf(CallKind::LaunchMany).empty());
    }
}

TEST_F(TaskRoad, FailedBuildReleasesTheReadOnlyMemoryOfAllSlotsAndReportsTheChain)
{
    KernelScript script;
    script.cmdlistResult = 7;
    SetKernelScript(script);
    mpi_standin::ScriptBuild({0, 3, {0, 2}});
    auto node = OneInOneOut().Build();
    EXPECT_EQ(driver_.Run(*node).taskResults, std::vector<uint32_t>{kFailed});
    EXPECT_EQ(CallsOf(CallKind::FreeReadOnlyMem).size(), 2U);
    EXPECT_TRUE(CallsOf(CallKind::LaunchOne).empty());
    // The kernel's own code 7 appears only in the innermost line; the outer steps turn it into -1.
    EXPECT_EQ(ReportLines(), (std::vector<std::string>{"EN9999 Build kernel [VixoTestScripted] cmdlist fail, ret = 7\n",
                                                       "EN9999 Build vixo cmdlist fail, ret = -1\n",
                                                       "EN9999 build vixo cmdlistV2 failed, ret=-1."}));
}

TEST_F(TaskRoad, KernelStepFailuresAndExceptionsEndTheRequestWithReports)
{
    KernelScript script;
    script.buildArgsResult = 9;
    SetKernelScript(script);
    auto node = OneInOneOut().Build();
    EXPECT_EQ(driver_.Run(*node).taskResults, std::vector<uint32_t>{kFailed});
    ASSERT_FALSE(ReportLines().empty());
    // The first line is the innermost cause. The later ones only repeat that an outer step failed.
    EXPECT_EQ(ReportLines().front(), "EN9999 Build kernel [VixoTestScripted] args fail, ret = 9\n");

    // Report lines pile up across runs, so without clearing, front() would still show the failure
    // with code 9.
    ClearRecorded();
    script = KernelScript();
    script.throwInBuildArgs = true;
    SetKernelScript(script);
    EXPECT_EQ(driver_.Run(*node).taskResults, std::vector<uint32_t>{kFailed});
    ASSERT_FALSE(ReportLines().empty());
    // The exception is caught inside the plug-in and becomes an ordinary failed result; nothing is
    // launched.
    EXPECT_EQ(ReportLines().front(), "EN9999 Build cmdlist stopped by an exception.");
    EXPECT_TRUE(CallsOf(CallKind::LaunchOne).empty());
}

TEST_F(TaskRoad, MissingStreamRefusesTheLaunchAndReleasesReadOnlyMemory)
{
    // No stream input at all, and a stream slot left empty: neither launches, and the block list
    // is never taken for a stream.
    auto none = OneInOneOut().NoStream().Build();
    auto empty = OneInOneOut().Build();
    // The stream is the last task input, hence the count minus one.
    empty->TaskSlots()[empty->TaskContext()->GetInputNum() - 1] = nullptr;
    for (Node* node : {none.get(), empty.get()}) {
        ClearRecorded();
        // The build succeeds before the stream is found missing, so the memory on slots 0 and 1 is
        // already attached and must be released, giving two free calls.
        mpi_standin::ScriptBuild({0, 2, {0, 1}});
        EXPECT_EQ(driver_.Run(*node).taskResults, std::vector<uint32_t>{kFailed});
        EXPECT_EQ(ReportLines(), (std::vector<std::string>{"EN9999 stream is nullptr.",
                                                           "EN9999 tarvo batch task launch failed."}));
        EXPECT_EQ(CallsOf(CallKind::FreeReadOnlyMem).size(), 2U);
        EXPECT_TRUE(CallsOf(CallKind::LaunchOne).empty());
    }
}

TEST_F(TaskRoad, FailingLaunchKeepsWhatWasHandedOverAndReleasesTheRest)
{
    KernelScript script;
    script.sqeNum = 3;
    SetKernelScript(script);
    mpi_standin::ScriptBuild({0, 3, {0, 1, 2}});
    // Calls count from 0, so slot 0 launches and slot 1 fails. Both launches took their memory,
    // and slot 2 is never tried: two launch calls and one release. Releasing slot 1 as well would
    // count as a bad release in TearDown.
    mpi_standin::FailLaunchCall(1);
    auto node = OneInOneOut().Build();
    EXPECT_EQ(driver_.Run(*node).taskResults, std::vector<uint32_t>{kFailed});
    EXPECT_EQ(CallsOf(CallKind::LaunchOne).size(), 2U);
    EXPECT_EQ(CallsOf(CallKind::FreeReadOnlyMem).size(), 1U);
    EXPECT_EQ(LogsEndingWith("tarvo batch task launch failed.", DLOG_ERROR).size(), 1U);
}

TEST_F(TaskRoad, EveryExecutionStartsFromAClearedAreaAndReusesTheArgumentBuffer)
{
    auto node = OneInOneOut().Build();
    // The steps are called one by one, in the order a run needs them, so that the task step can be
    // repeated on the same outputs.
    ASSERT_EQ(driver_.CreateWorkspaceOutputs(*node), 0U);
    ASSERT_EQ(driver_.CreateTaskOutputs(*node), 0U);
    ASSERT_EQ(driver_.CalcWorkspace(*node), 0U);
    driver_.MakeWorkspaceBlocks(*node);
    ASSERT_EQ(driver_.GenerateTask(*node), 0U);
    void* firstArgs = LastSeen().argsPtr;
    const auto* area = static_cast<const Vixo::Sqe*>(node->TaskOutput());
    // The first run left a descriptor in the area, so the cleared flag seen in the second run
    // proves that it was wiped again.
    EXPECT_EQ(area[0].words[0], mpi_standin::kDescriptorMagic);
    ASSERT_EQ(driver_.GenerateTask(*node), 0U);
    EXPECT_TRUE(LastSeen().sqeAreaCleared);
    // The argument buffer and the descriptor area are both kept between executions rather than
    // allocated anew.
    EXPECT_EQ(LastSeen().argsPtr, firstArgs);
    EXPECT_EQ(LastSeen().sqePtr, node->TaskOutput());
    // A second outputs creator call replaces the record through its deleter.
    ASSERT_EQ(driver_.CreateTaskOutputs(*node), 0U);
    ASSERT_EQ(driver_.CreateWorkspaceOutputs(*node), 0U);
    node->ReleaseOutputs();
}

TEST_F(TaskRoad, UnregisteredOpTypeIsRefusedOnBothRoads)
{
    auto node = OneInOneOut("NoSuchOp").Build();
    ASSERT_EQ(driver_.CreateWorkspaceOutputs(*node), 0U);
    ASSERT_EQ(driver_.CreateTaskOutputs(*node), 0U);
    EXPECT_EQ(driver_.CalcWorkspace(*node), kFailed);
    EXPECT_EQ(driver_.GenerateTask(*node), kFailed);
    // One warning for each road: the workspace calculation and the task generation look the kernel
    // up separately.
    EXPECT_EQ(LogsEndingWith("The kernel[NoSuchOp] is not registered.", DLOG_WARN).size(), 2U);
    auto refusals = LogsEndingWith("Kernel [NoSuchOp] is not supported.", DLOG_ERROR);
    ASSERT_EQ(refusals.size(), 2U);
    // The record carries the kernel's id of the calling thread, so the expected value is read on
    // this same thread.
    EXPECT_EQ(refusals[0], ErrorRecord("GraphVixoAdapter", "CalcWorkSpaceMemSize", LineIn(refusals[0]), std::to_string(syscall(SYS_gettid)),
                                                          "0xa0078015", "Kernel [NoSuchOp] is not supported."))
        << refusals[0];
    // Three lines for each road, in call order. The refusal comes first, then the steps around it.
    EXPECT_EQ(ReportLines(), (std::vector<std::string>{
                                 "EN9999 Kernel [NoSuchOp] is not supported.",
                                 "EN9999 Calc work space mem size fail, ret = -1\n",
                                 "EN9999 Calc vixo workspace size failed, ret=-1.",
                                 "EN9999 Kernel [NoSuchOp] is not supported.",
                                 "EN9999 Build vixo cmdlist fail, ret = -1\n",
                                 "EN9999 build vixo cmdlistV2 failed, ret=-1.",
                             }));
}

}  // namespace
}  // namespace vixo_test
