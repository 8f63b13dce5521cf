// CropAndResize requests on several threads at once through the runtime's task kernel: each builds
// its own regions from its own boxes, and the executors' records keep every call whole.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "mpi_standin/geometry_control.h"
#include "mpi_standin/mpi_control.h"
#include "node_builder.h"
#include "records.h"
#include "runtime_driver.h"

namespace {

using vixo_test::NodeBuilder;
using vixo_test::TensorSpec;

// The spec keeps only the pointer, so the array behind `data` must live as long as the node built
// from it. The cast is needed because the address field takes a non-const pointer.
TensorSpec Host(const void* data, std::vector<int64_t> dims, ko::DataType type)
{
    TensorSpec tensorSpec;
    tensorSpec.dims = std::move(dims);
    tensorSpec.format = ko::FORMAT_ND;
    tensorSpec.dataType = type;
    tensorSpec.address = const_cast<void*>(data);
    return tensorSpec;
}

TEST(CropResizeConcurrency, RequestsOnManyThreadsEachBuildTheirOwnRegions)
{
    vixo_test::RuntimeDriver driver;
    std::string error;
    ASSERT_TRUE(driver.Load(vixo_test::RuntimeDriver::DefaultPluginPath(), &error)) << error;
    vixo_test::ClearRecorded();
    constexpr int kThreads = 8;
    constexpr int kRequests = 20;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // `t` is captured by value because the loop changes it while threads run; `driver` and
        // `failures` are shared by reference and outlive the threads through the joins below.
        threads.emplace_back([t, &driver, &failures]() {
            // The source width names the thread: 100 pixels more per thread, so the box's left
            // offset is 50 more.
            const int64_t width = 1000 + 100 * t;
            const float boxes[4] = {0.0F, 0.5F, 1.0F, 1.0F};
            const int32_t index[1] = {0};
            const int32_t size[2] = {64, 32 + t};
            auto node = NodeBuilder("CropAndResize")
                            .Input({{1, 480, width, 3}})
                            .Input(Host(boxes, {1, 4}, ko::DT_FLOAT))
                            .Input(Host(index, {1}, ko::DT_INT32))
                            .Input(Host(size, {1, 2}, ko::DT_INT32))
                            .Output({{1, 64, 32 + t, 3}})
                            .FloatAttr(0.0F)
                            .StringAttr("bilinear")
                            .Build();
            // A node that cannot be prepared counts as one failure and ends its thread, so none of
            // its 20 requests is launched and the batch count below falls short as well.
            if (!driver.Prepare(*node)) {
                failures.fetch_add(1, std::memory_order_relaxed);
                return;
            }
            for (int r = 0; r < kRequests; ++r) {
                if (driver.GenerateTask(*node) != 0) {
                    failures.fetch_add(1, std::memory_order_relaxed);
                }
            }
        });
    }
    // The joins make relaxed ordering enough for the counter: each one puts that thread's
    // additions before the final load.
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures.load(std::memory_order_relaxed), 0);
    auto batches = mpi_standin::GeometryCallsOf("SetBatchCropResizeParaForGraph");
    // One batch is expected per request: 8 x 20 = 160.
    ASSERT_EQ(batches.size(), static_cast<size_t>(kThreads * kRequests));
    for (const auto& batch : batches) {
        ASSERT_EQ(batch.regions.size(), 1U);
        // Batches from different threads may be recorded in any order, so the thread is worked out
        // from the record itself: width 1300 gives t = 3, hence left offset 650 and resize width
        // 35. Values mixed between two calls would break one of these equalities.
        const uint32_t t = (batch.src.picture_width - 1000) / 100;
        EXPECT_EQ(batch.regions[0].left_offset, batch.src.picture_width / 2);
        EXPECT_EQ(batch.regions[0].resize_width, 32 + t);
        EXPECT_EQ(batch.regions[0].dest_pic_info.picture_width, 32 + t);
    }
    EXPECT_EQ(mpi_standin::ExecutorsMade("CropResizePaddingPasteExecutor"),
              mpi_standin::ExecutorsDestroyed("CropResizePaddingPasteExecutor"));
    vixo_test::ClearRecorded();
}

}  // namespace
