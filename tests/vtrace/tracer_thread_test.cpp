// Objects and events used from several threads at once: destroy beside submits, concurrent
// creates of one event name, reports beside event destroys, saves beside submits.
#include "trace_library_setup.h"
#include "utrace/vtrace_api.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class TracerThreadTest : public vtrace_test::TraceLibraryTest {};

constexpr int kThreads = 4;

TEST_F(TracerThreadTest, DestroyWaitsForSubmitsStillInsideTheObject)
{
    TraceAttr attr = {false, 16, 64, nullptr};
    std::atomic<TraHandle> handle{VtraceCreateWithAttr(TRACER_TYPE_SCHEDULE, "busy", &attr)};
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&] {
            while (!stop.load(std::memory_order_acquire)) {
                (void)VtraceSubmit(handle.load(std::memory_order_acquire), "record", 6);
            }
        });
    }
    for (int round = 0; round < 1000; ++round) {
        TraHandle old = handle.load(std::memory_order_acquire);
        VtraceDestroy(old);
        // The same slot comes back, so writers holding the old value write into the new ring.
        TraHandle fresh = VtraceCreateWithAttr(TRACER_TYPE_SCHEDULE, "busy", &attr);
        ASSERT_EQ(fresh, old);
        handle.store(fresh, std::memory_order_release);
    }
    stop.store(true, std::memory_order_release);
    for (std::thread& w : writers) {
        w.join();
    }
}

TEST_F(TracerThreadTest, OneOfConcurrentCreatesOfANameSucceeds)
{
    for (int round = 0; round < 50; ++round) {
        std::atomic<int> ready{0};
        std::atomic<int> created{0};
        std::vector<std::thread> threads;
        std::atomic<TraEventHandle> made{-1};
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&] {
                ready.fetch_add(1, std::memory_order_acq_rel);
                while (ready.load(std::memory_order_acquire) < kThreads) {
                }
                TraEventHandle h = VtraceEventCreate("contended");
                if (h > 0) {
                    created.fetch_add(1, std::memory_order_relaxed);
                    made.store(h, std::memory_order_relaxed);
                }
            });
        }
        for (std::thread& t : threads) {
            t.join();
        }
        ASSERT_EQ(created.load(), 1) << round;
        VtraceEventDestroy(made.load());
    }
}

TEST_F(TracerThreadTest, ReportsBesideEventDestroysNeverTouchAFreedEvent)
{
    TraHandle obj = VtraceCreate(TRACER_TYPE_SCHEDULE, "reported");
    ASSERT_EQ(VtraceSubmit(obj, "x", 1), 0);
    std::atomic<TraEventHandle> event{VtraceEventCreate("flapping")};
    ASSERT_EQ(VtraceEventBindTrace(event.load(), obj), 0);
    std::atomic<bool> stop{false};
    std::thread reporter([&] {
        while (!stop.load(std::memory_order_acquire)) {
            TraStatus ret = VtraceEventReport(event.load(std::memory_order_acquire));
            EXPECT_TRUE(ret == 0 || ret == -1);
            TraceEventAttr attr = {0, 1};
            (void)VtraceEventSetAttr(event.load(std::memory_order_acquire), &attr);
        }
    });
    for (int round = 0; round < 100; ++round) {
        VtraceEventDestroy(event.load(std::memory_order_acquire));
        TraEventHandle fresh = VtraceEventCreate("flapping");
        ASSERT_GT(fresh, 0);
        ASSERT_EQ(VtraceEventBindTrace(fresh, obj), 0);
        event.store(fresh, std::memory_order_release);
    }
    stop.store(true, std::memory_order_release);
    reporter.join();
}

TEST_F(TracerThreadTest, SavesBesideSubmitsAndDestroys)
{
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            TraceAttr attr = {t % 2 == 0, 8, 64, nullptr};
            while (!stop.load(std::memory_order_acquire)) {
                TraHandle h = VtraceCreateWithAttr(TRACER_TYPE_SCHEDULE, "churn", &attr);
                for (int i = 0; i < 20; ++i) {
                    (void)VtraceSubmit(h, "churning", 8);
                }
                VtraceDestroy(h);
            }
        });
    }
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(VtraceSave(TRACER_TYPE_SCHEDULE, false), 0);
    }
    stop.store(true, std::memory_order_release);
    for (std::thread& w : writers) {
        w.join();
    }
}

}  // namespace
