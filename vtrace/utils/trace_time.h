#ifndef VTRACE_UTILS_TRACE_TIME_H
#define VTRACE_UTILS_TRACE_TIME_H

// Counter and wall-clock time, and the two time-string formats: TimestampToStr
// ("YYYY-MM-DD hh:mm:ss.mmm.uuu ", 28 characters) begins trace lines, TimestampToFileStr (20
// digits) names directories and files. Callers pass 29-byte buffers.
//
// The counter: nanoseconds of CLOCK_MONOTONIC on x86_64 (a 1 GHz counter), the virtual counter on
// AArch64; TraceCycleToNs turns ticks into nanoseconds by the counter's frequency.
//
// The Safe forms give the same strings without local-time conversion or printf, for signal
// handlers: they use the time-zone offset that TraceTimeZoneInit took (UTC until then).

#include "utrace/trace_types.h"

#include <time.h>

#define TRACE_TIME_STR_LEN 29U

// The counter read itself, inlined into the library's submit path; GetCPUCycleCounter is its
// exported form.
inline uint64_t TraceReadCounter()
{
#if defined(__aarch64__)
    uint64_t ticks;
    __asm__ volatile("mrs %0, cntvct_el0" : "=r"(ticks));
    return ticks;
#else
    struct timespec now;
    (void)clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ULL + static_cast<uint64_t>(now.tv_nsec);
#endif
}

// CLOCK_MONOTONIC in milliseconds, for the bounded waits of signal handlers; async-signal-safe.
inline int64_t TraceMonotonicMs()
{
    struct timespec now = {};
    (void)clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

extern "C" {
TRACE_EXPORT uint64_t GetCPUCycleCounter(void);
// Counter ticks per second.
TRACE_EXPORT uint64_t GetCPUCycleFrequency(void);
TRACE_EXPORT uint64_t TraceCycleToNs(uint64_t cycles);
// CLOCK_REALTIME in nanoseconds since the epoch.
TRACE_EXPORT uint64_t GetRealTime(void);
// Smallest power of two not below n (0 for 0).
TRACE_EXPORT uint32_t GetNearestPoewerOfTwo(uint32_t n);

TRACE_EXPORT TraStatus TimestampToStr(uint64_t timestamp, char* buffer, uint32_t bufSize);
TRACE_EXPORT TraStatus TimestampToFileStr(uint64_t timestamp, char* buffer, uint32_t bufSize);

// Takes the local time-zone offset of the current moment for the Safe forms.
TRACE_EXPORT void TraceTimeZoneInit(void);
TRACE_EXPORT TraStatus TimestampToStrSafe(uint64_t timestamp, char* buffer, uint32_t bufSize);
TRACE_EXPORT TraStatus TimestampToFileStrSafe(uint64_t timestamp, char* buffer, uint32_t bufSize);
}

#endif
