// Event lookups on one thread while another thread reports an event whose save writes full
// objects: how long a lookup waits behind the report's saving.
#include "bench_trace_root.h"
#include "utrace/vtrace_api.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kObjects = 10;
constexpr int kEventObjects = 5;  // the most objects one event holds
constexpr int kRecords = 1024;
const std::string kRecord(100, 'r');

// The library set up once, with 10 full objects, an event bound to five of them and one to look
// up; the trace root is a temporary directory removed at exit.
class Library {
public:
    static Library& Get()
    {
        static Library library;
        return library;
    }
    TraEventHandle Bound() const { return bound_; }

private:
    Library() : root_("vtrace_event_bench")
    {
        bound_ = VtraceEventCreate("bound");
        (void)VtraceEventCreate("looked_up");
        for (int i = 0; i < kObjects; ++i) {
            TraHandle h = VtraceCreate(TRACER_TYPE_SCHEDULE, ("full" + std::to_string(i)).c_str());
            for (int r = 0; r < kRecords; ++r) {
                (void)VtraceSubmit(h, kRecord.data(), static_cast<uint32_t>(kRecord.size()));
            }
            if (i < kEventObjects) {
                (void)VtraceEventBindTrace(bound_, h);
            }
            handles_.push_back(h);
        }
    }
    ~Library()
    {
        for (TraHandle h : handles_) {
            VtraceDestroy(h);
        }
    }
    BenchTraceRoot root_;  // first made, last taken down
    TraEventHandle bound_ = -1;
    std::vector<TraHandle> handles_;
};

// Reports in a loop until destroyed: nothing, an event bound to five full objects, or the tracer's
// own event, bound to the tracer and so saving all ten (what VtraceSave does).
class Reporter {
public:
    Reporter(int kind, TraEventHandle bound)
    {
        if (kind == 0) {
            return;
        }
        TraEventHandle event = kind == 1 ? bound : VtraceEventGetHandle("trace_inner_event");
        thread_ = std::thread([this, event] {
            while (!stop_.load(std::memory_order_acquire)) {
                (void)VtraceEventReport(event);
                reports_.fetch_add(1, std::memory_order_relaxed);
            }
        });
    }
    ~Reporter()
    {
        stop_.store(true, std::memory_order_release);
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    Reporter(const Reporter&) = delete;
    Reporter& operator=(const Reporter&) = delete;
    long Reports() const { return reports_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> stop_{false};
    std::atomic<long> reports_{0};
    std::thread thread_;
};

// Arg: 0 no reporter, 1 an event bound to five full objects, 2 the tracer's event (ten objects).
// Only the lookup is timed; between lookups the thread works 20 us elsewhere, as a caller would,
// so that the reporter is not starved of the event lock by back-to-back lookups.
void BM_EventGetHandleBesideReports(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    Library& library = Library::Get();
    Reporter reporter(static_cast<int>(state.range(0)), library.Bound());
    double longestUs = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(VtraceEventGetHandle("looked_up"));
        const Clock::time_point end = Clock::now();
        const std::chrono::duration<double> took = end - start;
        state.SetIterationTime(took.count());
        longestUs = std::max(longestUs, took.count() * 1e6);
        while (Clock::now() - end < std::chrono::microseconds(20)) {
        }
    }
    state.counters["longest_us"] = longestUs;
    state.counters["reports"] = static_cast<double>(reporter.Reports());
}
BENCHMARK(BM_EventGetHandleBesideReports)->ArgName("reporter")->Arg(0)->Arg(1)->Arg(2)->Iterations(5000)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
