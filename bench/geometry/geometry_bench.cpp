// Geometry task requests end to end through the runtime driver and the real plug-in: CropAndResize
// by the number of boxes (the regions live in the kernel object, so a box costs no allocation),
// and Resize on its unsplit and split roads. Debug records are off and the stand-ins keep no
// records, as in production.

#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>
#include <vector>

#include "graph_standin/error_manager_control.h"
#include "mpi_standin/mpi_control.h"
#include "runtime_driver.h"
#include "velmarlog/log.h"
#include "velmarlog/log_control.h"

namespace {

const vixo_test::RuntimeDriver& Driver()
{
    const auto& driver = vixo_test::RuntimeDriver::DefaultOrExit();
    static std::once_flag once;
    std::call_once(once, []() {
        velmarlog::SetEnabledLevel(DLOG_WARN);
        mpi_standin::SetRecording(false);
        error_manager_standin::SetRecording(false);
    });
    return driver;
}

vixo_test::TensorSpec Host(const void* data, std::vector<int64_t> dims, ko::DataType type)
{
    vixo_test::TensorSpec tensorSpec;
    tensorSpec.dims = std::move(dims);
    tensorSpec.format = ko::FORMAT_ND;
    tensorSpec.dataType = type;
    tensorSpec.address = const_cast<void*>(data);
    return tensorSpec;
}

void RunTasks(benchmark::State& state, vixo_test::Node& node)
{
    const auto& driver = Driver();
    if (!driver.Prepare(node)) {
        state.SkipWithError("node setup failed");
        return;
    }
    for (auto _ : state) {
        if (driver.GenerateTask(node) != 0) {
            state.SkipWithError("request failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// A 1920x1080 source cut into state.range(0) boxes, each resized to 224x224.
void BM_CropAndResizeTask(benchmark::State& state)
{
    const auto boxes = static_cast<size_t>(state.range(0));
    std::vector<float> box(4 * boxes);
    for (size_t i = 0; i < boxes; ++i) {
        const float start = 0.5F * static_cast<float>(i) / static_cast<float>(boxes);
        box[4 * i] = start;
        box[4 * i + 1] = start;
        box[4 * i + 2] = start + 0.5F;
        box[4 * i + 3] = start + 0.5F;
    }
    std::vector<int32_t> index(boxes, 0);
    std::vector<int32_t> size(2 * boxes, 224);
    const auto n = static_cast<int64_t>(boxes);
    vixo_test::NodeBuilder builder("CropAndResize");
    builder.Input({{1, 1080, 1920, 3}})
        .Input(Host(box.data(), {n, 4}, ko::DT_FLOAT))
        .Input(Host(index.data(), {n}, ko::DT_INT32))
        .Input(Host(size.data(), {n, 2}, ko::DT_INT32));
    for (size_t i = 0; i < boxes; ++i) {
        builder.Output({{1, 224, 224, 3}});
    }
    auto node = builder.FloatAttr(0.0F).StringAttr("bilinear").Build();
    RunTasks(state, *node);
}

// A 1920x1080 source resized to state.range(0) x 1080: up to 4096 pixels unsplit, above it split.
void BM_ResizeTask(benchmark::State& state)
{
    auto node = vixo_test::NodeBuilder("ResizeBilinearV2")
                    .Input({{1, 1080, 1920, 3}})
                    .Output({{1, 1080, state.range(0), 3}})
                    .Build();
    RunTasks(state, *node);
}

BENCHMARK(BM_CropAndResizeTask)->Arg(1)->Arg(16)->Arg(256);
BENCHMARK(BM_ResizeTask)->Arg(1280)->Arg(7680);

}  // namespace

BENCHMARK_MAIN();
