/*
 * Runs four nodes at once, 200 requests each, and then sorts the recorded launches by the node
 * they belong to. Every node has an input address of its own, and that address, read back from the
 * launched descriptor, tells the owner. Mixed-up addresses would show as uneven counts even if
 * every request succeeded.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "mpi_standin/mpi_control.h"
#include "records.h"
#include "runtime_driver.h"
#include "test_kernels.h"

namespace vixo_test {
namespace {

// Runtime threads run requests of different nodes at once; each node's road must stay its own.
TEST(ConcurrentRequests, NodesOnSeveralThreadsAllSucceedWithTheirOwnAddresses)
{
    RuntimeDriver driver;
    std::string error;
    ASSERT_TRUE(driver.Load(RuntimeDriver::DefaultPluginPath(), &error)) << error;
    RegisterTestKernels();
    KernelScript script;
    script.observe = false;
    script.workspaceSize = 256;
    // Set before the first thread starts and left alone until all have joined, since the threads
    // run under the same script.
    SetKernelScript(script);
    ClearRecorded();

    constexpr int kThreads = 4;
    constexpr int kRequests = 200;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&driver, &failures, t]() {
            // Thread 0 gets 0x100000 and thread 3 gets 0x400000.
            void* input = reinterpret_cast<void*>(0x100000ULL * (t + 1));
            auto node = NodeBuilder(kScriptedOp).Input({{1, 8, 8, 3}, ko::FORMAT_NHWC, ko::DT_UINT8, input}).Output({{1, 8, 8, 3}}).Build();
            auto result = driver.Run(*node, kRequests);
            int bad = result.workspaceResult != 0 || result.workspaceSizes.size() != 2 ? 1 : 0;
            for (uint32_t r : result.taskResults) {
                bad += r != 0 ? 1 : 0;
            }
            failures.fetch_add(bad, std::memory_order_relaxed);
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // The joins above already order the threads' additions before this load, so relaxed access is
    // enough.
    EXPECT_EQ(failures.load(std::memory_order_relaxed), 0);
    size_t launches = 0;
    std::vector<size_t> perInput(kThreads, 0);
    for (const auto& call : mpi_standin::Calls()) {
        if (call.kind != mpi_standin::CallKind::LaunchOne) {
            continue;
        }
        ++launches;
        // Words 2 and 3 carry the low and the high half of the input address.
        uint64_t src = call.sqes[0].words[2] | (static_cast<uint64_t>(call.sqes[0].words[3]) << 32);
        // 0x300000 gives 3 - 1 = 2, the thread that chose it. An address below 0x100000 wraps to
        // the largest size_t, which the next check refuses before it is used as an index.
        size_t owner = static_cast<size_t>(src / 0x100000ULL) - 1;
        ASSERT_LT(owner, perInput.size());
        ++perInput[owner];
    }
    EXPECT_EQ(launches, static_cast<size_t>(kThreads * kRequests));
    for (size_t count : perInput) {
        EXPECT_EQ(count, static_cast<size_t>(kRequests));
    }
    EXPECT_TRUE(ReportLines().empty());
}

}  // namespace
}  // namespace vixo_test
