/*
 * Keeps error reports in memory so that they can be read back as a list or as a running count.
 * Both reporting entry points, one taking keys and values and the other printf-style text, build a
 * Report and hand it to Keep. Keep shares one process-wide State with the control functions, which
 * copy, clear or pause the list.
 */
#include "error_manager/error_manager.h"
#include "graph_standin/error_manager_control.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <mutex>

namespace error_manager_standin {
namespace {

constexpr size_t kMaxKept = 100000;

struct State {
    std::mutex mutex;
    std::deque<Report> reports;
    std::atomic<bool> recording{true};
    std::atomic<unsigned long> count{0};
};

State& GetState()
{
    static State* state = new State();  // never destroyed: reports may arrive during unload
    return *state;
}

// Formats in two passes: the first only measures, the second writes. A null format, an empty
// result or a vsnprintf error gives an empty string.
std::string Format(const char* format, va_list args)
{
    if (format == nullptr) {
        return std::string();
    }
    va_list copy;
    // Measuring uses up a va_list, so it runs on a copy and leaves args intact for the second
    // pass.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) {
        return std::string();
    }
    std::string text(static_cast<size_t>(n), '\0');
    // n leaves out the terminator, hence size() + 1: for "abc" n is 3 and the limit 4.
    std::vsnprintf(&text[0], text.size() + 1, format, args);
    return text;
}

void Keep(Report report)
{
    State& s = GetState();
    // Counted before the recording check, so reports dropped while recording is off still count;
    // ClearReports does not reset this number.
    s.count.fetch_add(1, std::memory_order_relaxed);
    if (!s.recording.load(std::memory_order_relaxed)) {
        return;
    }
    std::lock_guard<std::mutex> lock(s.mutex);
    // At the limit the oldest report makes room for the new one.
    if (s.reports.size() == kMaxKept) {
        s.reports.pop_front();
    }
    s.reports.push_back(std::move(report));
}

}  // namespace

std::vector<Report> Reports()
{
    State& s = GetState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return std::vector<Report>(s.reports.begin(), s.reports.end());
}

void ClearReports()
{
    State& s = GetState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.reports.clear();
}

void SetRecording(bool on)
{
    GetState().recording.store(on, std::memory_order_relaxed);
}

unsigned long ReportCount()
{
    return GetState().count.load(std::memory_order_relaxed);
}

}  // namespace error_manager_standin

ErrorManager& ErrorManager::GetInstance()
{
    static ErrorManager instance;
    return instance;
}

int ErrorManager::QRXReportErrMessage(std::string errorCode, const std::vector<std::string>& keys,
                                      const std::vector<std::string>& values)
{
    error_manager_standin::Keep(error_manager_standin::Report{false, std::move(errorCode), keys, values, "", "", 0, ""});
    return 0;
}

namespace error_message {

int ReportInnerError(const char* fileName, const char* funcName, uint32_t line, std::string errorCode,
                     const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = error_manager_standin::Format(format, args);
    va_end(args);
    error_manager_standin::Keep(error_manager_standin::Report{true, std::move(errorCode), {}, {},
                                                              fileName == nullptr ? "" : fileName,
                                                              funcName == nullptr ? "" : funcName, line,
                                                              std::move(text)});
    return 0;
}

}  // namespace error_message
