#include "velmarlog/log.h"
#include "velmarlog/log_control.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

namespace velmarlog {
namespace {

constexpr size_t kMaxKept = 100000;
constexpr int kNoLevel = 4;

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
    std::atomic<unsigned long> levelChecks{0};
};

State& GetState()
{
    static State* state = new State();  // never destroyed: records may arrive during unload
    return *state;
}

int Check(int level)
{
    State& s = GetState();
    s.levelChecks.fetch_add(1, std::memory_order_relaxed);
    return level >= s.enabledLevel.load(std::memory_order_relaxed) ? 1 : 0;
}

void Store(int module, int level, bool cForm, const char* format, va_list args)
{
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
    return GetState().levelChecks.load(std::memory_order_relaxed);
}

void SetEnabledLevel(int level)
{
    GetState().enabledLevel.store(level, std::memory_order_relaxed);
}

int EnabledLevel()
{
    return GetState().enabledLevel.load(std::memory_order_relaxed);
}

void SetStderrLevel(int level)
{
    GetState().stderrLevel.store(level, std::memory_order_relaxed);
}

}  // namespace velmarlog

extern "C" {

int CheckLogLevel(int, int level)
{
    return velmarlog::Check(level);
}

int CheckLogLevelForC(int, int level)
{
    return velmarlog::Check(level);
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
    velmarlog::Store(moduleId, level, true, format, args);
    va_end(args);
}

}
