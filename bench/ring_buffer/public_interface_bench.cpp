// The tracing library through its public interface: submit with the handle check and the working
// gate (one object per thread or one shared), and saves of 100 full objects into text and binary
// files, beside writing the same bytes into the same files and directories with one write call per
// 4 KiB or per 64 KiB (the library writes batches of 128 KiB or a little more, each ending on a
// whole line or record). The saves and the writes also give the CPU time
// of the benchmark thread per round, in user space (the library's own work) and in the kernel.
#include "bench_trace_root.h"
#include "utrace/vtrace_api.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kObjects = 100;
constexpr int kRecords = 1024;
constexpr size_t kTimeLen = 28;
constexpr size_t kHeaderLen = 56;
constexpr size_t kFieldLen = 48;
constexpr size_t kRecordHeadLen = 16;
const std::string kRecord(100, 'r');
const std::string kText(64, 't');

// The library set up once, for every benchmark of this binary.
const BenchTraceRoot& Library()
{
    static BenchTraceRoot root("vtrace_bench");
    return root;
}

TraHandle g_shared = -1;

// CPU time of the calling thread so far, in milliseconds.
struct ThreadCpu {
    double user;
    double kernel;
};

ThreadCpu ThreadCpuNow()
{
    rusage usage = {};
    (void)getrusage(RUSAGE_THREAD, &usage);
    auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
    return {ms(usage.ru_utime), ms(usage.ru_stime)};
}

void ReportCpuPerRound(benchmark::State& state, const ThreadCpu& start)
{
    const ThreadCpu end = ThreadCpuNow();
    const auto rounds = static_cast<double>(state.iterations());
    state.counters["user_ms"] = (end.user - start.user) / rounds;
    state.counters["sys_ms"] = (end.kernel - start.kernel) / rounds;
}

// Arg 0: every thread submits to one shared object; arg 1: each thread has its own.
void BM_PublicSubmit(benchmark::State& state)
{
    (void)Library();
    const bool perThread = state.range(0) == 1;
    if (!perThread && state.thread_index() == 0) {
        g_shared = VtraceCreate(TRACER_TYPE_SCHEDULE, "shared");
    }
    TraHandle own = perThread ? VtraceCreate(TRACER_TYPE_SCHEDULE, "own") : -1;
    long lost = 0;
    for (auto _ : state) {
        if (VtraceSubmit(perThread ? own : g_shared, kText.data(), static_cast<uint32_t>(kText.size())) != 0) {
            ++lost;
        }
    }
    state.counters["busy_loss_rate"] = benchmark::Counter(
        static_cast<double>(lost) / static_cast<double>(state.iterations()), benchmark::Counter::kAvgThreads);
    VtraceDestroy(own);
    if (!perThread && state.thread_index() == 0) {
        VtraceDestroy(g_shared);
        g_shared = -1;
    }
}
BENCHMARK(BM_PublicSubmit)
    ->ArgName("object_per_thread")
    ->Arg(0)
    ->Arg(1)
    ->Threads(1)
    ->Threads(2)
    ->Threads(4)
    ->Threads(8)
    ->Threads(16)
    ->UseRealTime();

// Bytes that one save of 100 full objects writes: text lines, or a header, one field and records.
size_t ObjectBytes(bool binary)
{
    return binary ? kHeaderLen + kFieldLen + kRecords * (kRecordHeadLen + kRecord.size())
                  : kRecords * (kTimeLen + kRecord.size() + 1);
}

// Arg binary 0: text objects; 1: objects with a binary layout of one field. Arg wrapped 1: each
// ring went half round again before the save, so its oldest record is not in its first slot.
void BM_Save(benchmark::State& state)
{
    (void)Library();
    const bool binary = state.range(0) == 1;
    const int submits = state.range(1) == 1 ? kRecords + kRecords / 2 : kRecords;
    TraceStructEntry entry = {};
    entry.list = VtraceStructEntryListInit();
    VtraceStructEntryName(&entry, "bench");
    VtraceStructItemSet(&entry, "payload", 0, 0, 100, 100);
    TraceAttr attr = {false, 0, 0, binary ? &entry : nullptr};
    std::vector<TraHandle> handles;
    for (int i = 0; i < kObjects; ++i) {
        TraHandle h = VtraceCreateWithAttr(TRACER_TYPE_SCHEDULE, ("obj" + std::to_string(i)).c_str(), &attr);
        for (int r = 0; r < submits; ++r) {
            (void)VtraceSubmit(h, kRecord.data(), static_cast<uint32_t>(kRecord.size()));
        }
        handles.push_back(h);
    }
    const ThreadCpu start = ThreadCpuNow();
    for (auto _ : state) {
        if (VtraceSave(TRACER_TYPE_SCHEDULE, false) != 0) {
            state.SkipWithError("save failed");
            break;
        }
    }
    ReportCpuPerRound(state, start);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kObjects *
                            static_cast<int64_t>(ObjectBytes(binary)));
    for (TraHandle h : handles) {
        VtraceDestroy(h);
    }
    VtraceStructEntryExit(&entry);
}
BENCHMARK(BM_Save)
    ->ArgNames({"binary", "wrapped"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The bytes of one save laid out as the recorder must lay them out, without the library's own
// work: a new directory per round holding one file per object, one write call per `write_kib`
// KiB, and once ten directories are kept the removal of the oldest with its 100 files.
void BM_RawWrite(benchmark::State& state)
{
    const std::string base = Library().Path() + "/raw";
    std::filesystem::create_directories(base);
    const size_t bytes = ObjectBytes(state.range(0) == 1);
    const std::string data(bytes, 'w');
    const auto chunk = static_cast<size_t>(state.range(1)) * 1024U;
    constexpr size_t kKeptDirs = 10;
    std::deque<std::string> kept;
    uint64_t round = 0;
    const ThreadCpu start = ThreadCpuNow();
    for (auto _ : state) {
        const std::string dir = base + "/" + std::to_string(round++);
        (void)mkdir(dir.c_str(), 0750);
        for (int i = 0; i < kObjects; ++i) {
            std::string path = dir + "/obj" + std::to_string(i);
            int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0640);
            for (size_t at = 0; at < bytes; at += chunk) {
                benchmark::DoNotOptimize(write(fd, data.data() + at, std::min(chunk, bytes - at)));
            }
            close(fd);
        }
        kept.push_back(dir);
        if (kept.size() > kKeptDirs) {
            for (int i = 0; i < kObjects; ++i) {
                (void)unlink((kept.front() + "/obj" + std::to_string(i)).c_str());
            }
            (void)rmdir(kept.front().c_str());
            kept.pop_front();
        }
    }
    ReportCpuPerRound(state, start);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kObjects * static_cast<int64_t>(bytes));
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
}
BENCHMARK(BM_RawWrite)
    ->ArgNames({"binary", "write_kib"})
    ->ArgsProduct({{0, 1}, {4, 64}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
