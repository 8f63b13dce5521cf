// One workspace request and one task request end to end through the runtime driver and the real
// plug-in, with a trivial test kernel that builds one descriptor through the media library. Each
// thread runs its own node, as runtime threads do. Debug records are off and the stand-ins keep no
// records, as in production.

#include <benchmark/benchmark.h>

#include <mutex>

#include "graph_standin/error_manager_control.h"
#include "mpi_standin/mpi_control.h"
#include "runtime_driver.h"
#include "test_kernels.h"
#include "velmarlog/log.h"
#include "velmarlog/log_control.h"

namespace {

const vixo_test::RuntimeDriver& Driver()
{
    const auto& driver = vixo_test::RuntimeDriver::DefaultOrExit();
    static std::once_flag once;
    std::call_once(once, []() {
        vixo_test::RegisterTestKernels();
        vixo_test::KernelScript script;
        script.observe = false;
        script.workspaceSize = 4096;
        vixo_test::SetKernelScript(script);
        velmarlog::SetEnabledLevel(DLOG_WARN);
        mpi_standin::SetRecording(false);
        error_manager_standin::SetRecording(false);
    });
    return driver;
}

std::unique_ptr<vixo_test::Node> ReadyNode(const vixo_test::RuntimeDriver& driver)
{
    auto node = vixo_test::NodeBuilder(vixo_test::kScriptedOp).Input({{1, 224, 224, 3}}).Output({{1, 224, 224, 3}}).Build();
    return driver.Prepare(*node) ? std::move(node) : nullptr;
}

using Request = uint32_t (vixo_test::RuntimeDriver::*)(vixo_test::Node&) const;

// Runs one kind of request on this thread's own node, over and over.
void RunRequests(benchmark::State& state, Request request)
{
    const auto& driver = Driver();
    auto node = ReadyNode(driver);
    if (node == nullptr) {
        state.SkipWithError("node setup failed");
        return;
    }
    for (auto _ : state) {
        if ((driver.*request)(*node) != 0) {
            state.SkipWithError("request failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_TaskRequest(benchmark::State& state)
{
    RunRequests(state, &vixo_test::RuntimeDriver::GenerateTask);
}

void BM_WorkspaceRequest(benchmark::State& state)
{
    RunRequests(state, &vixo_test::RuntimeDriver::CalcWorkspace);
}

BENCHMARK(BM_TaskRequest)->Threads(1)->Threads(2)->Threads(4)->Threads(8)->UseRealTime();
BENCHMARK(BM_WorkspaceRequest)->Threads(1)->Threads(2)->Threads(4)->Threads(8)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
