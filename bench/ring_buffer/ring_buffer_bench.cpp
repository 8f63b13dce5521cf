// Submitting one 64-byte text record: the lock-free ring (shared by all threads or one per thread)
// beside two anchors measured in the same run, the same record layout behind one mutex and an
// asynchronous logger over a sink that drops everything; plus the counter read (the floor), a
// copy-and-sort of a full default ring, and the time-string formats.
//
// A cache-line hand-over between two cores costs tens to hundreds of nanoseconds depending on the
// pair, so single runs of the threaded cases scatter; compare them over repetitions taken in random
// order, in one run:
//   ring_buffer_bench --benchmark_filter='BM_Submit|BM_ClockRead' --benchmark_repetitions=10
//     --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include "utils/trace_time.h"
#include "utrace/ringbuffer/trace_rb_log.h"

#include <benchmark/benchmark.h>
#include <spdlog/async.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

const std::string kText(64, 't');

RbLog* CreateRing(const char* name)
{
    TraceAttr attr = {false, 0, 0, nullptr};
    return TraceRbLogCreate(name, &attr);
}

RbLog* g_sharedRing = nullptr;

// Arg 0: every thread submits into one shared ring; arg 1: each thread has its own ring.
void BM_Submit(benchmark::State& state)
{
    const bool perThread = state.range(0) == 1;
    if (!perThread && state.thread_index() == 0) {
        g_sharedRing = CreateRing("shared");
    }
    RbLog* own = perThread ? CreateRing("own") : nullptr;
    long lost = 0;
    for (auto _ : state) {
        RbLog* ring = perThread ? own : g_sharedRing;
        if (TraceRbLogWriteRbMsg(ring, kText.data(), static_cast<uint32_t>(kText.size())) != TRACE_SUCCESS) {
            ++lost;
        }
    }
    state.counters["busy_loss_rate"] =
        benchmark::Counter(static_cast<double>(lost) / static_cast<double>(state.iterations()),
                           benchmark::Counter::kAvgThreads);
    TraceRbLogDestroy(own);
    if (!perThread && state.thread_index() == 0) {
        TraceRbLogDestroy(g_sharedRing);
        g_sharedRing = nullptr;
    }
}
BENCHMARK(BM_Submit)
    ->ArgName("ring_per_thread")
    ->Arg(0)
    ->Arg(1)
    ->Threads(1)
    ->Threads(2)
    ->Threads(4)
    ->Threads(8)
    ->Threads(16)
    ->UseRealTime();

// The same record layout (16-byte head, 112 text bytes, 1024 records) behind one std::mutex.
class MutexRing {
public:
    MutexRing() : records_(kRecords * kRecordSize) {}
    void Write(const char* text, uint32_t len)
    {
        const uint64_t now = TraceReadCounter();
        std::lock_guard<std::mutex> lock(mutex_);
        uint8_t* rec = &records_[(index_++ & (kRecords - 1)) * kRecordSize];
        RbMsgHead head = {now, len, 0, {0, 0, 0}};
        std::memcpy(rec, &head, sizeof(head));
        std::memcpy(rec + sizeof(head), text, len);
    }

private:
    static constexpr size_t kRecords = 1024;
    static constexpr size_t kRecordSize = sizeof(RbMsgHead) + 112;
    std::mutex mutex_;
    uint64_t index_ = 0;
    std::vector<uint8_t> records_;
};

MutexRing* g_mutexRing = nullptr;

void BM_SubmitMutexRing(benchmark::State& state)
{
    if (state.thread_index() == 0) {
        g_mutexRing = new MutexRing();
    }
    for (auto _ : state) {
        g_mutexRing->Write(kText.data(), static_cast<uint32_t>(kText.size()));
    }
    if (state.thread_index() == 0) {
        delete g_mutexRing;
        g_mutexRing = nullptr;
    }
}
BENCHMARK(BM_SubmitMutexRing)->Threads(1)->Threads(2)->Threads(4)->Threads(8)->Threads(16)->UseRealTime();

std::shared_ptr<spdlog::logger> g_asyncLogger;

// Asynchronous logger over a null sink; a full queue overwrites its oldest entry, as the ring does.
void BM_SubmitSpdlogAsync(benchmark::State& state)
{
    if (state.thread_index() == 0) {
        spdlog::init_thread_pool(8192, 1);
        auto sink = std::make_shared<spdlog::sinks::null_sink_mt>();
        g_asyncLogger = std::make_shared<spdlog::async_logger>("bench", sink, spdlog::thread_pool(),
                                                               spdlog::async_overflow_policy::overrun_oldest);
    }
    for (auto _ : state) {
        g_asyncLogger->info(kText);
    }
    if (state.thread_index() == 0) {
        g_asyncLogger.reset();
        spdlog::shutdown();
    }
}
BENCHMARK(BM_SubmitSpdlogAsync)->Threads(1)->Threads(2)->Threads(4)->Threads(8)->Threads(16)->UseRealTime();

// The counter read as a submit pays it.
void BM_ClockRead(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(TraceReadCounter());
    }
}
BENCHMARK(BM_ClockRead);

void BM_CopyAndSort(benchmark::State& state)
{
    RbLog* ring = CreateRing("full");
    for (uint32_t i = 0; i < ring->head.bufSize; ++i) {
        std::string text = kText + std::to_string(i);
        TraceRbLogWriteRbMsg(ring, text.data(), static_cast<uint32_t>(text.size()));
    }
    for (auto _ : state) {
        RbLog* copy = nullptr;
        TraceRbLogGetCopyOfRingBuffer(&copy, ring);
        benchmark::DoNotOptimize(copy);
        TraceRbLogDestroy(copy);
    }
    TraceRbLogDestroy(ring);
}
BENCHMARK(BM_CopyAndSort);

// Arg 0: with local-time conversion and printf; arg 1: the signal-safe form.
void BM_TimeString(benchmark::State& state)
{
    const bool safe = state.range(0) == 1;
    TraceTimeZoneInit();
    char buf[TRACE_TIME_STR_LEN];
    uint64_t ns = GetRealTime();
    for (auto _ : state) {
        benchmark::DoNotOptimize(safe ? TimestampToStrSafe(ns, buf, sizeof(buf))
                                      : TimestampToStr(ns, buf, sizeof(buf)));
        ns += 1000;
    }
}
BENCHMARK(BM_TimeString)->ArgName("safe")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
