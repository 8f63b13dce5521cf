/*
 * Formats log records and keeps the newest ones in memory for tests to read, behind the C entry
 * points of the logging library. Both forms of each call lead to Check or Store, which share one
 * lazily made State. Its mutex guards the record queue alone, while levels are relaxed atomics so
 * that a level check takes no lock. Store does not ask Check: a record handed to it is kept even
 * at a disabled level.
 */
#include "velmarlog/log.h"
#include "velmarlog/log_control.h"

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <pthread.h>

namespace velmarlog {
namespace {

constexpr size_t kMaxKept = 100000;
constexpr int kNoLevel = 4;
constexpr int kFollowAll = -1;  // a module's level that defers to the level for every module
constexpr size_t kModuleLevels = 128;

// Takes the value only when the whole text is a number from 0 to 4: "2" gives 2, while "2x", "-1"
// and "5" give the fallback.
int LevelFromEnv(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    if (v == nullptr || *v == '\0') {
        return fallback;
    }
    char* end = nullptr;
    long parsed = std::strtol(v, &end, 10);
    if (*end != '\0' || parsed < 0 || parsed > kNoLevel) {
        return fallback;
    }
    return static_cast<int>(parsed);
}

struct State {
    std::mutex mutex;
    std::deque<Record> records;
    std::atomic<int> enabledLevel{LevelFromEnv("VELMARLOG_STANDIN_LEVEL", 0)};
    std::atomic<int> stderrLevel{LevelFromEnv("VELMARLOG_STANDIN_STDERR", kNoLevel)};
    std::array<std::atomic<int>, kModuleLevels> moduleLevels;

    State()
    {
        for (auto& level : moduleLevels) {
            level.store(kFollowAll, std::memory_order_relaxed);
        }
    }
};

// Counted per thread: a level check is on every request's road, and a shared count would make the
// threads of a request benchmark wait on one cache line.
thread_local unsigned long t_levelChecks = 0;

State& GetState();

// Like a logging library that may be used in forked children: the record store's mutex is never
// inherited held by a thread that the child does not have.
void LockForFork()
{
    GetState().mutex.lock();
}

// Runs in the parent and in the child. The child's surviving thread is the one that forked and
// thus took the lock, so it may release it.
void UnlockAfterFork()
{
    GetState().mutex.unlock();
}

State& GetState()
{
    static State* state = [] {
        auto* made = new State();  // never destroyed: records may arrive during unload
        (void)pthread_atfork(LockForFork, UnlockAfterFork, UnlockAfterFork);
        return made;
    }();
    return *state;
}

// The run-log flag marks a record, not a module.
std::atomic<int>* ModuleLevel(int module)
{
    // The unsigned cast makes a negative number too large for the table, so one comparison covers
    // both ends. Module 0x1000005 becomes 5.
    const auto index = static_cast<unsigned>(module & ~DLOG_RUN_LOG_FLAG);
    return index < kModuleLevels ? &GetState().moduleLevels[index] : nullptr;
}

int Check(int module, int level)
{
    ++t_levelChecks;
    State& s = GetState();
    const std::atomic<int>* own = ModuleLevel(module);
    // A module's own level wins in both directions: with 3 for all and 1 for this module, its info
    // records pass; with 0 and 3 they do not.
    int enabled = own == nullptr ? kFollowAll : own->load(std::memory_order_relaxed);
    if (enabled == kFollowAll) {
        enabled = s.enabledLevel.load(std::memory_order_relaxed);
    }
    return level >= enabled ? 1 : 0;
}

void Store(int module, int level, bool cForm, const char* format, va_list args)
{
    // The measuring pass uses up an argument list, so it gets a copy and args stays fresh for the
    // writing pass.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(n > 0 ? static_cast<size_t>(n) : 0U, '\0');
    if (n > 0) {
        std::vsnprintf(&text[0], text.size() + 1, format, args);
    }
    State& s = GetState();
    if (level >= s.stderrLevel.load(std::memory_order_relaxed)) {
        std::fprintf(stderr, "[log m%d l%d] %s\n", module, level, text.c_str());
    }
    // Locked only after formatting and printing, so under several threads the stderr order can
    // differ from the stored order.
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.records.size() == kMaxKept) {
        s.records.pop_front();
    }
    s.records.push_back(Record{module, level, cForm, std::move(text)});
}

}  // namespace

std::vector<Record> Records()
{
    State& s = GetState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return std::vector<Record>(s.records.begin(), s.records.end());
}

void ClearRecords()
{
    State& s = GetState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.records.clear();
}

unsigned long LevelChecks()
{
    return t_levelChecks;
}

void SetEnabledLevel(int level)
{
    GetState().enabledLevel.store(level, std::memory_order_relaxed);
}

int EnabledLevel()
{
    return GetState().enabledLevel.load(std::memory_order_relaxed);
}

bool SetModuleLevel(int module, int level)
{
    std::atomic<int>* own = ModuleLevel(module);
    if (own == nullptr) {
        return false;
    }
    // Storing -1 makes the module follow the common level again.
    own->store(level, std::memory_order_relaxed);
    return true;
}

void ClearModuleLevels()
{
    for (auto& level : GetState().moduleLevels) {
        level.store(kFollowAll, std::memory_order_relaxed);
    }
}

void SetStderrLevel(int level)
{
    GetState().stderrLevel.store(level, std::memory_order_relaxed);
}

}  // namespace velmarlog

extern "C" {

int CheckLogLevel(int moduleId, int level)
{
    return velmarlog::Check(moduleId, level);
}

int CheckLogLevelForC(int moduleId, int level)
{
    return velmarlog::Check(moduleId, level);
}

void DlogRecord(int moduleId, int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    velmarlog::Store(moduleId, level, false, format, args);
    va_end(args);
}

void DlogRecordForC(int moduleId, int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The true marks the C form, the only difference from DlogRecord.
    velmarlog::Store(moduleId, level, true, format, args);
    va_end(args);
}

}
