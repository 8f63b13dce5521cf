// What every request pays for the kernel base and the first colour kernel: making a kernel (registry
// lookup, the graph-mode checker, the shared processor), the library's picture checks, and a whole
// "YUVToRGB" build over the static descriptor and through the runtime's host kernels. Debug records
// are off and the stand-ins keep no records, as in production.

#include <benchmark/benchmark.h>

#include <mutex>

#include "framework/GraphVixoAdapter.h"
#include "framework/StaticGraphOpsDesc.h"
#include "framework/VixoKernel.h"
#include "framework/VixoKernelRegister.h"
#include "graph_standin/error_manager_control.h"
#include "mpi_standin/mpi_control.h"
#include "runtime_driver.h"
#include "velmarlog/log.h"
#include "velmarlog/log_control.h"

namespace {

void Quiet()
{
    static std::once_flag once;
    std::call_once(once, []() {
        velmarlog::SetEnabledLevel(DLOG_WARN);
        mpi_standin::SetRecording(false);
        error_manager_standin::SetRecording(false);
    });
}

void BM_MakeKernel(benchmark::State& state)
{
    Quiet();
    for (auto _ : state) {
        auto kernel = Vixo::VixoKernelRegister::Instance().GetVixoKernel("YUVToRGB");
        benchmark::DoNotOptimize(kernel.get());
    }
}
BENCHMARK(BM_MakeKernel)->ThreadRange(1, 8);

void BM_PictureCheck(benchmark::State& state)
{
    Quiet();
    auto kernel = Vixo::VixoKernelRegister::Instance().GetVixoKernel("YUVToRGB");
    // Arg 1: a picture that passes; arg 0: one refused on its width, with its record and report.
    const uint32_t width = state.range(0) == 1 ? 1920 : 5000;
    zu_imc_pic_info pic{nullptr, 0, width, 1080, 0, 0, PIXEL_FORMAT_RGB_888};
    for (auto _ : state) {
        benchmark::DoNotOptimize(kernel->CheckSrcPicParams(pic));
    }
}
BENCHMARK(BM_PictureCheck)->Arg(1)->Arg(0);

void BM_YuvToRgbStatic(benchmark::State& state)
{
    Quiet();
    auto op = std::make_shared<ko::OpDesc>("node", "YUVToRGB");
    ko::KoTensorDesc tensor(ko::KoShape({1, 1080, 1920, 3}), ko::FORMAT_NHWC, ko::DT_UINT8);
    op->AddInputDesc(tensor);
    op->AddOutputDesc(tensor);
    std::vector<Vixo::Sqe> area(10);
    std::vector<char> args(204800);
    for (auto _ : state) {
        std::shared_ptr<Vixo::VixoOpsDesc> desc = std::make_shared<Vixo::StaticGraphOpsDesc>(
            op, std::vector<void*>{reinterpret_cast<void*>(0xA0), reinterpret_cast<void*>(0xB0)});
        VixoSqeInfo info{area.data(), 640, 1, args.data(), 204800};
        if (Vixo::GraphVixoAdapter::Instance().BuildCmdlist(desc, info) != 0) {
            state.SkipWithError("build failed");
            return;
        }
    }
}
BENCHMARK(BM_YuvToRgbStatic)->ThreadRange(1, 8);

void BM_YuvToRgbTaskRequest(benchmark::State& state)
{
    Quiet();
    const auto& driver = vixo_test::RuntimeDriver::DefaultOrExit();
    vixo_test::TensorSpec in;
    in.dims = {1, 1080, 1920, 1};
    in.format = static_cast<ko::Format>(ko::FORMAT_YUV | (1 << 8));
    vixo_test::TensorSpec out;
    out.dims = {1, 1080, 1920, 3};
    auto node = vixo_test::NodeBuilder("YUVToRGB").Input(in).Output(out).Build();
    if (!driver.Prepare(*node)) {
        state.SkipWithError("node setup failed");
        return;
    }
    for (auto _ : state) {
        if (driver.GenerateTask(*node) != 0) {
            state.SkipWithError("task request failed");
            break;
        }
    }
    node->ReleaseOutputs();
}
BENCHMARK(BM_YuvToRgbTaskRequest)->ThreadRange(1, 8);

}  // namespace

BENCHMARK_MAIN();
