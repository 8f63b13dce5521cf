#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "colour_fixture.h"
#include "framework/GraphVixoAdapter.h"
#include "framework/StaticGraphOpsDesc.h"

namespace {

using vixo_test::Addr;
using vixo_test::RgbTensor;
using vixo_test::StaticOp;

// Kernels made on several threads at once, the first ones included, share the process-wide checker
// and processor and nothing else: every request builds over its own pictures.
TEST(YuvToRgbConcurrency, RequestsOnManyThreadsEachBuildOverTheirOwnPictures)
{
    mpi_standin::Reset();
    constexpr int kThreads = 8;
    constexpr int kRequests = 40;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures]() {
            auto op = StaticOp("YUVToRGB", {RgbTensor(64 + t, 64)}, {RgbTensor(64 + t, 64, ko::FORMAT_NCHW)});
            std::vector<Vixo::Sqe> area(10);
            std::vector<char> args(204800);
            for (int r = 0; r < kRequests; ++r) {
                std::shared_ptr<Vixo::VixoOpsDesc> desc = std::make_shared<Vixo::StaticGraphOpsDesc>(
                    op, std::vector<void*>{Addr(0x1000 * (t + 1)), Addr(0x1000 * (t + 1) + 0x800)});
                VixoSqeInfo info{area.data(), 640, 1, args.data(), 204800};
                if (Vixo::GraphVixoAdapter::Instance().BuildCmdlist(desc, info) != 0) {
                    failures.fetch_add(1, std::memory_order_relaxed);
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures.load(std::memory_order_relaxed), 0);
    auto builds = vixo_test::CallsOf(mpi_standin::CallKind::Build);
    ASSERT_EQ(builds.size(), static_cast<size_t>(kThreads * kRequests));
    for (const auto& build : builds) {
        // Height and addresses name the thread; a picture of another request would not match.
        const uintptr_t base = reinterpret_cast<uintptr_t>(build.src.picture_address);
        const uint32_t t = static_cast<uint32_t>(base / 0x1000 - 1);
        EXPECT_EQ(build.src.picture_height, 64U + t);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(build.dst.picture_address), base + 0x800);
        EXPECT_EQ(build.checker, builds[0].checker);
    }
    mpi_standin::Reset();
}

}  // namespace
