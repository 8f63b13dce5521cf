/*
 * Takes ready nodes apart and checks that the host kernels refuse them by the name of the missing
 * piece, before a kernel object is made or a task launched. A node is ready for a task request
 * once CreateTaskOutputs has run, and for a workspace request once CreateWorkspaceOutputs has, so
 * the tests call these first unless the missing output is the point. The refusals are read back
 * from the report list and the error log.
 */
#include "record_match.h"
#include "road_test_fixture.h"

namespace vixo_test {
namespace {

using mpi_standin::CallKind;
constexpr uint32_t kFailed = 0xFFFFFFFFU;

using HostKernelRefusals = RoadTest;

// A way to break a node, and the parameter the refusal must then name. The lambdas in the table
// capture nothing, so they convert to a plain function pointer.
struct TaskRefusal {
    const char* name;
    void (*breakNode)(Node& node);
    const char* param;
};

// Each case takes one thing away from a ready node; the task request must refuse it by name.
const TaskRefusal kTaskRefusals[] = {
    {"tensor data slot empty", [](Node& n) { n.TaskSlots()[n.IoNum() + 1] = nullptr; }, "inputTensorData"},
    {"tensor data record missing", [](Node& n) { n.TaskSlots()[n.IoNum()]->data = nullptr; }, "inputTensorData"},
    // The tensor-data records come before the block list, so inputs that end among them end before
    // the block list too, and the list is refused first.
    {"inputs end before the block list", [](Node& n) { n.TruncateTaskInputs(n.IoNum() + 1); }, "workspaceBlocks"},
    {"block list slot empty", [](Node& n) { n.TaskSlots()[2 * n.IoNum()] = nullptr; }, "workspaceBlocks"},
    {"no output", [](Node& n) { n.SetTaskOutputCount(0); }, "output0"},
    {"output slot empty", [](Node& n) { n.TaskSlots().back() = nullptr; }, "output0"},
    {"output record missing", [](Node& n) { n.ReleaseOutputs(); }, "output0"},
};

// With one input and one output IoNum() is 2: slots 2 and 3 carry the tensor data, slot 4 the
// block list, and the last slot the output. Cutting the inputs to 3 therefore removes slot 3 and
// the block list together.
TEST_F(HostKernelRefusals, TaskRequestRefusesEachMissingPieceByName)
{
    for (const auto& c : kTaskRefusals) {
        auto node = OneInOneOut().Build();
        // The output has to exist before a piece is taken away, or the node would have two things
        // missing.
        ASSERT_EQ(driver_.CreateTaskOutputs(*node), 0U);
        c.breakNode(*node);
        ClearRecorded();
        EXPECT_EQ(driver_.GenerateTask(*node), kFailed) << c.name;
        EXPECT_EQ(ReportLines(), std::vector<std::string>{std::string("EN0003 param=") + c.param}) << c.name;
        auto errors = LogTexts(DLOG_ERROR);
        ASSERT_EQ(errors.size(), 1U) << c.name;
        EXPECT_EQ(errors[0], RtRecord("GenerateSqeAndLaunchTask", LineIn(errors[0]),
                                                         std::string("param[") + c.param + "] is nullptr."))
            << c.name << ": " << errors[0];
        EXPECT_TRUE(mpi_standin::Calls().empty()) << c.name;
        // One case empties the last slot. It is pointed at the output record again before the node
        // is destroyed at the end of the pass.
        node->TaskSlots().back() = &node->TaskOutputSlot();
    }
}

// Counts to write over those of a real list, and the end of the error they must give.
struct BlockListCounts {
    uint64_t capacity;
    uint64_t size;
    const char* reason;
};

// The list record holds two blocks; its counts say otherwise. Each must be refused before a block
// pointer is read or the address list is made.
const BlockListCounts kBadBlockLists[] = {
    {2, 3, "size 3 is above its capacity 2."},
    {2, 4, "size 4 is above its capacity 2."},
    {0, 1, "size 1 is above its capacity 0."},
    {UINT64_MAX, UINT64_MAX - 1, "size 18446744073709551614 and 2 tensors overflow the address list."},
    {UINT64_MAX, UINT64_MAX, "size 18446744073709551615 and 2 tensors overflow the address list."},
};

// The first three rows fail because the size is above the capacity. The last two raise the
// capacity to get past that check, and fail on the sum: UINT64_MAX - 1 plus 2 tensors wraps to 0,
// and UINT64_MAX plus 2 wraps to 1, so a list sized by the sum would be far too short.
TEST_F(HostKernelRefusals, BlockListCountsBeyondTheListAreRefusedAsABadParameter)
{
    for (const auto& c : kBadBlockLists) {
        auto node = OneInOneOut().Build();
        ASSERT_EQ(driver_.CreateTaskOutputs(*node), 0U);
        node->SetWorkspaceBlocks({64, 64});
        auto* list = static_cast<kort::ContinuousVector*>(node->TaskSlots()[2 * node->IoNum()]->data);
        // Only the counts change; the storage still holds two block pointers, so a reader that
        // believed them would run past its end.
        list->capacity = c.capacity;
        list->size = c.size;
        ClearRecorded();
        EXPECT_EQ(driver_.GenerateTask(*node), kFailed) << c.reason;
        EXPECT_EQ(ReportLines(), std::vector<std::string>{"EN0003 param=workspaceBlocks"}) << c.reason;
        auto errors = LogTexts(DLOG_ERROR);
        ASSERT_EQ(errors.size(), 1U) << c.reason;
        EXPECT_EQ(errors[0], RtRecord("GenerateSqeAndLaunchTask", LineIn(errors[0]),
                                      std::string("param[workspaceBlocks] ") + c.reason));
        EXPECT_EQ(LastSeen().objectsMade, 0U) << c.reason;
        EXPECT_TRUE(mpi_standin::Calls().empty()) << c.reason;
    }
}

TEST_F(HostKernelRefusals, BlockListFilledToItsCapacityIsRead)
{
    auto node = OneInOneOut().Build();
    ASSERT_EQ(driver_.CreateTaskOutputs(*node), 0U);
    node->SetWorkspaceBlocks({64, 64});
    EXPECT_EQ(driver_.GenerateTask(*node), 0U);
    // A size equal to the capacity is allowed. The input, the output and 2 blocks make 4
    // addresses.
    EXPECT_EQ(LastSeen().ioAddrs.size(), 4U);
}

TEST_F(HostKernelRefusals, NullWorkspaceBlockGivesANullAddressRefusedWithItsIndex)
{
    auto node = OneInOneOut().Build();
    ASSERT_EQ(driver_.CreateTaskOutputs(*node), 0U);
    kort::memory::MultiStreamMemBlock block(reinterpret_cast<void*>(0xE000), 64);
    // The list itself is in order, so the null gets as far as the address list. The input is entry
    // 0, the output 1, the good block 2, and the null block 3, the index in the message.
    node->SetWorkspaceBlockPointers({&block, nullptr});
    EXPECT_EQ(driver_.GenerateTask(*node), kFailed);
    EXPECT_EQ(LogsEndingWith("The 3 pointer of ioAddrs is nullptr.", DLOG_ERROR).size(), 1U);
}

TEST_F(HostKernelRefusals, ContextsThatNameNoOpAreRefusedByBothKernels)
{
    auto noInfo = OneInOneOut().NoComputeNodeInfo().Build();
    auto noType = OneInOneOut().NoNodeType().Build();
    for (Node* node : {noInfo.get(), noType.get()}) {
        // Both creators must succeed without an op name, so the name is the only thing left for
        // the two requests to refuse.
        ASSERT_EQ(driver_.CreateTaskOutputs(*node), 0U);
        ASSERT_EQ(driver_.CreateWorkspaceOutputs(*node), 0U);
        ClearRecorded();
        EXPECT_EQ(driver_.GenerateTask(*node), kFailed);
        EXPECT_EQ(driver_.CalcWorkspace(*node), kFailed);
        // One report from each of the two requests.
        EXPECT_EQ(ReportLines().size(), 2U);
        EXPECT_EQ(LastSeen().objectsMade, 0U);
    }
}

TEST_F(HostKernelRefusals, WorkspaceRequestAndCreatorsRefuseAMissingOutput)
{
    auto node = OneInOneOut().Build();
    // CreateWorkspaceOutputs has not run for this node, so there is nowhere to put the sizes.
    EXPECT_EQ(driver_.CalcWorkspace(*node), kFailed);
    EXPECT_EQ(ReportLines(), std::vector<std::string>{"EN0003 param=workspaceSizes"});
    // With no output slots at all, the creators must fail too and leave both outputs null.
    node->SetWorkspaceOutputCount(0);
    node->SetTaskOutputCount(0);
    EXPECT_EQ(driver_.CreateWorkspaceOutputs(*node), kFailed);
    EXPECT_EQ(driver_.CreateTaskOutputs(*node), kFailed);
    EXPECT_EQ(node->TaskOutput(), nullptr);
    EXPECT_EQ(node->WorkspaceSizes(), nullptr);
}

}  // namespace
}  // namespace vixo_test
