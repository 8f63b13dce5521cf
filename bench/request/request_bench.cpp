// Workspace and task requests end to end through the runtime driver and the real plug-in: a
// YUVToRGB node, and a trivial test kernel that builds one descriptor through the media library.
// Beside them, the bare media-library call a YUVToRGB request wraps, so the request's own cost shows.
// Each thread runs its own node, as runtime threads do. Debug records are off and the stand-ins
// keep no records, as in production.

#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>
#include <vector>

#include "graph_standin/error_manager_control.h"
#include "mpi_standin/mpi_control.h"
#include "qvl_vixo_mpi/convert_color_executor.h"
#include "qvl_vixo_mpi/imc_processor.h"
#include "qvl_vixo_mpi/sqe.h"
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

// A 640x480 semi-planar YUV 4:2:0 picture (format word 45, sub-format 1) into packed RGB.
std::unique_ptr<vixo_test::Node> YuvToRgbNode()
{
    vixo_test::TensorSpec in;
    in.dims = {1, 480, 640, 1};
    in.format = static_cast<ko::Format>(45 | (1 << 8));
    return vixo_test::NodeBuilder("YUVToRGB").Input(in).Output({{1, 480, 640, 3}}).Build();
}

std::unique_ptr<vixo_test::Node> ScriptedNode()
{
    return vixo_test::NodeBuilder(vixo_test::kScriptedOp).Input({{1, 224, 224, 3}}).Output({{1, 224, 224, 3}}).Build();
}

using Request = uint32_t (vixo_test::RuntimeDriver::*)(vixo_test::Node&) const;

// Runs one kind of request on this thread's own node, over and over.
void RunRequests(benchmark::State& state, std::unique_ptr<vixo_test::Node> (*makeNode)(), Request request)
{
    const auto& driver = Driver();
    auto node = makeNode();
    if (!driver.Prepare(*node)) {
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
    RunRequests(state, YuvToRgbNode, &vixo_test::RuntimeDriver::GenerateTask);
}

void BM_ScriptedTaskRequest(benchmark::State& state)
{
    RunRequests(state, ScriptedNode, &vixo_test::RuntimeDriver::GenerateTask);
}

void BM_WorkspaceRequest(benchmark::State& state)
{
    RunRequests(state, ScriptedNode, &vixo_test::RuntimeDriver::CalcWorkspace);
}

// What the YUVToRGB kernel asks of the media library for one request, with the pictures the
// request above describes: the executor, its setting and check, and the descriptor build.
void BM_BareExecutorCall(benchmark::State& state)
{
    Driver();
    static const Vixo::Imc::ImcCapacity capacity;
    static const Vixo::Imc::ImcParaChecker checker(capacity);
    zu_imc_pic_info src{reinterpret_cast<void*>(0xD0000000ULL), 460800, 640, 480, 640, 480,
                        PIXEL_FORMAT_YUV_SEMIPLANAR_420};
    zu_imc_pic_info dst{reinterpret_cast<void*>(0xD1000000ULL), 921600, 640, 480, 1920, 480, PIXEL_FORMAT_RGB_888};
    std::vector<Vixo::Sqe> sqes(10);
    std::vector<uint8_t> args(204800);
    for (auto _ : state) {
        auto processor = Vixo::Imc::ImcProcessor::Instance();
        Vixo::Imc::ConvertColorExecutor executor(src, dst, checker);
        executor.SetUserPara(false, dst, nullptr);
        if (!executor.CheckUserPara() ||
            processor->CreateTlvListForOpKernel(executor, reinterpret_cast<uint32_t*>(sqes.data()), args.data(),
                                                static_cast<uint32_t>(args.size()), false) != 0) {
            state.SkipWithError("build failed");
            break;
        }
        benchmark::DoNotOptimize(sqes.data());
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_BareExecutorCall)->Threads(1)->Threads(2)->Threads(4)->Threads(8)->UseRealTime();
BENCHMARK(BM_TaskRequest)->Threads(1)->Threads(2)->Threads(4)->Threads(8)->UseRealTime();
BENCHMARK(BM_ScriptedTaskRequest)->Threads(1)->Threads(2)->Threads(4)->Threads(8)->UseRealTime();
BENCHMARK(BM_WorkspaceRequest)->Threads(1)->Threads(2)->Threads(4)->Threads(8)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
