/*
 * Checks how a kernel's requested workspace size becomes a size record on the node and then memory
 * blocks the kernel can read. Each test first installs a KernelScript that fixes what the scripted
 * kernel requests, returns and reads back, then drives the node through the runtime driver. The
 * tests about blocks go on to the task step and inspect what the kernel saw; the others stop after
 * CalcWorkspace and inspect the size record and the reports.
 */
#include "road_test_fixture.h"

namespace vixo_test {
namespace {

// The unsigned form of -1, which is why the report lines below print -1 where the calls return
// this value.
constexpr uint32_t kFailed = 0xFFFFFFFFU;
// A pattern unlike any size scripted here, so a write to a guarded element cannot go unnoticed.
constexpr uint64_t kSentinel = 0x5E5E5E5E5E5E5E5EULL;

using WorkspaceRoad = RoadTest;

// Gives raw access to the node's size elements without a bounds check. Callers run
// CreateWorkspaceOutputs first and stay within indexes 0 and 1.
uint64_t* Elements(Node& node)
{
    return static_cast<uint64_t*>(node.WorkspaceSizes()->MutableData());
}

TEST_F(WorkspaceRoad, NonZeroSizeGivesTwoEqualBlocksThatFollowTheTensorsInTheAddressList)
{
    KernelScript script;
    script.workspaceSize = 1024;
    // One read more than the two blocks that exist, so the last read exercises the out-of-range
    // path.
    script.workspaceBlocksToRead = 3;
    SetKernelScript(script);
    auto node = NodeBuilder(kScriptedOp).Input({{1, 8, 8, 3}}).Input({{1, 8, 8, 3}}).Output({{1, 8, 8, 3}}).Build();
    auto result = driver_.Run(*node);
    EXPECT_EQ(result.workspaceResult, 0U);
    EXPECT_EQ(result.workspaceSizes, (std::vector<uint64_t>{1024, 1024}));
    ASSERT_EQ(result.taskResults, std::vector<uint32_t>{0});

    KernelSeen seen = LastSeen();
    std::vector<void*> blocks = node->WorkspaceAddrs();
    ASSERT_EQ(blocks.size(), 2U);
    // Two inputs and one output take positions 0 to 2, which puts the blocks at 3 and 4.
    EXPECT_EQ(seen.ioAddrs, (std::vector<void*>{node->TensorAddress(0), node->TensorAddress(1),
                                                node->TensorAddress(2), blocks[0], blocks[1]}));
    EXPECT_EQ(seen.workspaceResults, (std::vector<uint32_t>{0, 0, kFailed}));
    EXPECT_EQ(seen.workspaceAddrs[0], blocks[0]);
    EXPECT_EQ(seen.workspaceAddrs[1], blocks[1]);
    EXPECT_EQ(seen.workspaceAddrs[2], reinterpret_cast<void*>(0xBADADD));
    EXPECT_EQ(LogsEndingWith("op_type : VixoTestScripted workspace_addr size: 2", DLOG_DEBUG).size(), 1U);
    EXPECT_EQ(LogsEndingWith("The needed workspace mem size is 1024", DLOG_DEBUG).size(), 1U);
}

// Each block's size travels with its address, as the runtime made the block: here smaller than the
// workspace request asked for, with a missing block that has neither.
TEST_F(WorkspaceRoad, TheKernelSeesEachBlockWithItsOwnSize)
{
    KernelScript script;
    script.workspaceSize = 1024;
    script.workspaceBlocksToRead = 4;
    SetKernelScript(script);
    auto node = OneInOneOut().Build();
    // Prepare comes first, so the blocks set below replace the ones it leaves on the node before
    // GenerateTask reads them.
    ASSERT_TRUE(driver_.Prepare(*node));
    // The node is given pointers to these locals, so they must live until GenerateTask returns.
    // Their addresses are plain numbers that are only compared.
    kort::memory::MultiStreamMemBlock first(reinterpret_cast<void*>(0x7100), 1024);
    kort::memory::MultiStreamMemBlock last(reinterpret_cast<void*>(0x7200), 16);
    node->SetWorkspaceBlockPointers({&first, &last});
    ASSERT_EQ(driver_.GenerateTask(*node), 0U) << ::testing::PrintToString(ReportLines());
    KernelSeen seen = LastSeen();
    // Four reads against two blocks: indexes 0 and 1 succeed, 2 and 3 fail.
    EXPECT_EQ(seen.workspaceSizeResults, (std::vector<uint32_t>{0, 0, kFailed, kFailed}));
    EXPECT_EQ(seen.workspaceSizes, (std::vector<size_t>{1024, 16, 0xBAD, 0xBAD}));
    EXPECT_EQ(seen.workspaceAddrs[1], reinterpret_cast<void*>(0x7200));
    EXPECT_EQ(LogsEndingWith("Can't obtain the size of workspace block 2: 2 block sizes were handed over.").size(),
              1U);
}

TEST_F(WorkspaceRoad, ZeroOrUnwrittenSizeGivesNoWorkspaceAndLeavesTheElements)
{
    // A kernel that writes 0 and one that never writes its size must end the same way.
    for (bool write : {true, false}) {
        KernelScript script;
        script.workspaceSize = 0;
        script.writeWorkspaceSize = write;
        SetKernelScript(script);
        auto node = OneInOneOut().Build();
        ASSERT_EQ(driver_.CreateWorkspaceOutputs(*node), 0U);
        EXPECT_EQ(node->WorkspaceSizes()->capacity, 2U);
        Elements(*node)[0] = kSentinel;
        Elements(*node)[1] = kSentinel;
        // Starting from 2 shows that the later 0 is set by CalcWorkspace and is not left over from
        // creation.
        node->WorkspaceSizes()->size = 2;
        EXPECT_EQ(driver_.CalcWorkspace(*node), 0U);
        EXPECT_EQ(node->WorkspaceSizes()->size, 0U);
        EXPECT_EQ(Elements(*node)[0], kSentinel);
        EXPECT_EQ(Elements(*node)[1], kSentinel);
    }
}

TEST_F(WorkspaceRoad, FailingComputationLeavesTheRecordAndReportsTheChain)
{
    KernelScript script;
    // A usable size next to a failing result: the 64 must not reach the record.
    script.workspaceSize = 64;
    script.workspaceResult = 5;
    SetKernelScript(script);
    auto node = OneInOneOut().Build();
    ASSERT_EQ(driver_.CreateWorkspaceOutputs(*node), 0U);
    Elements(*node)[0] = kSentinel;
    EXPECT_EQ(driver_.CalcWorkspace(*node), kFailed);
    EXPECT_EQ(node->WorkspaceSizes()->size, 0U);
    EXPECT_EQ(Elements(*node)[0], kSentinel);
    // The whole list is compared, so order and count matter. Reports run from the innermost
    // failure outwards: the kernel's own 5 appears only in the first, the outer two carry -1.
    EXPECT_EQ(ReportLines(), (std::vector<std::string>{
                                 "EN9999 Calc kernel [VixoTestScripted] workspace memsize failed, ret = 5\n",
                                 "EN9999 Calc work space mem size fail, ret = -1\n",
                                 "EN9999 Calc vixo workspace size failed, ret=-1.",
                             }));
}

TEST_F(WorkspaceRoad, SizeRecordBelowCapacityTwoIsRefusedWithoutWritingPastIt)
{
    KernelScript script;
    script.workspaceSize = 4096;
    SetKernelScript(script);
    auto node = OneInOneOut().Build();
    // Capacity 1, then a guard word where a second element would go.
    std::vector<uint64_t> record(kort::ContinuousVector::BytesFor(2) / 8, 0);
    // The buffer has room for two elements while the record claims one, so an overrun would land
    // in owned memory and show up as a changed guard word.
    auto* sizes = reinterpret_cast<kort::ContinuousVector*>(record.data());
    sizes->capacity = 1;
    static_cast<uint64_t*>(sizes->MutableData())[1] = kSentinel;
    node->WorkspaceOutputSlot().Set(sizes, nullptr);
    EXPECT_EQ(driver_.CalcWorkspace(*node), kFailed);
    EXPECT_EQ(static_cast<uint64_t*>(sizes->MutableData())[1], kSentinel);
    EXPECT_EQ(sizes->size, 0U);
    EXPECT_EQ(ReportLines(), std::vector<std::string>{"EN9999 workspaceSizes capacity 1 is below 2."});
    // The record is declared after the node and so is destroyed before it; clearing the slot keeps
    // the node from holding a dangling pointer.
    node->WorkspaceOutputSlot().Set(nullptr, nullptr);
}

}  // namespace
}  // namespace vixo_test
