/*
 * Reads the clocks and turns nanosecond timestamps since 1970 into text, in a readable form and a
 * digits-only form. Each form has two routes: the normal one uses the platform's local time call
 * and sprintf_s, the safe one only arithmetic and TraceSafeText. The safe route takes its time
 * zone from an offset that TraceTimeZoneInit must store beforehand; until then it prints UTC.
 */
#include "utils/trace_time.h"

#include "cbnd/cbnd.h"
#include "utils/trace_safe_text.h"
#include "zqos/zqos.h"

#include <atomic>
#include <ctime>

namespace {

constexpr uint64_t kNsPerSec = 1000000000ULL;
constexpr int64_t kSecPerDay = 86400;

// Seconds east of UTC. Relaxed access is enough because the value stands alone and orders no other
// data.
std::atomic<int64_t> g_tzOffsetSec{0};

struct TimeParts {
    int64_t year;
    uint32_t month;  // 1..12
    uint32_t day;
    uint32_t hour;
    uint32_t minute;
    uint32_t second;
    uint64_t milli;
    uint64_t micro;
};

TraStatus ToolLocalTimeR(const time_t* seconds, struct tm* result)
{
    return zqLocalTimeR(seconds, result) == ZQ_SUCCESS ? TRACE_SUCCESS : TRACE_FAILURE;
}

TraStatus LocalParts(uint64_t timestamp, TimeParts* parts)
{
    time_t seconds = static_cast<time_t>(timestamp / kNsPerSec);
    struct tm local = {};
    if (ToolLocalTimeR(&seconds, &local) != TRACE_SUCCESS) {
        return TRACE_TIME_FAILED;
    }
    // Milliseconds and microseconds are separate three-digit groups: a rest of 123456789 gives 123
    // and 456, and the last 789 nanoseconds are dropped.
    uint64_t rest = timestamp % kNsPerSec;
    *parts = {local.tm_year + 1900LL,
              static_cast<uint32_t>(local.tm_mon + 1),
              static_cast<uint32_t>(local.tm_mday),
              static_cast<uint32_t>(local.tm_hour),
              static_cast<uint32_t>(local.tm_min),
              static_cast<uint32_t>(local.tm_sec),
              rest / 1000000U,
              (rest / 1000U) % 1000U};
    return TRACE_SUCCESS;
}

// Calendar date of a day count since 1970-01-01 (proleptic Gregorian), without any library call.
void CivilFromDays(int64_t days, TimeParts* parts)
{
    // Moves the origin to 0000-03-01, so each counted year starts in March and a leap day falls at
    // its end. Day 0 becomes 719468, which lies in era 4 at day 135080.
    days += 719468;
    // Division truncates toward zero, so negative counts are lowered first to round down; -1
    // belongs to era -1.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<uint32_t>(days - era * 146097);
    // Takes out the leap days before dividing by 365: for day 135080, (135080 - 92 + 3 - 0) / 365
    // = 369, and the next line leaves day 306 of that year.
    const uint32_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const uint32_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Counts months from March as 0. Day 306 gives 10, so the lines below yield day 1 of month 1;
    // January and February add one to the year, here 369 + 1600 + 1 = 1970.
    const uint32_t mp = (5 * dayOfYear + 2) / 153;
    parts->day = dayOfYear - (153 * mp + 2) / 5 + 1;
    parts->month = mp < 10 ? mp + 3 : mp - 9;
    parts->year = static_cast<int64_t>(yearOfEra) + era * 400 + (parts->month <= 2 ? 1 : 0);
}

void SafeParts(uint64_t timestamp, TimeParts* parts)
{
    int64_t seconds = static_cast<int64_t>(timestamp / kNsPerSec) + g_tzOffsetSec.load(std::memory_order_relaxed);
    int64_t days = seconds / kSecPerDay;
    int64_t inDay = seconds % kSecPerDay;
    // A zone west of UTC can push an early timestamp below 0. Timestamp 0 with an offset of -18000
    // becomes second 68400 of day -1, which is 1969-12-31 19:00:00.
    if (inDay < 0) {
        inDay += kSecPerDay;
        days -= 1;
    }
    CivilFromDays(days, parts);
    parts->hour = static_cast<uint32_t>(inDay / 3600);
    parts->minute = static_cast<uint32_t>(inDay / 60 % 60);
    parts->second = static_cast<uint32_t>(inDay % 60);
    uint64_t rest = timestamp % kNsPerSec;
    parts->milli = rest / 1000000U;
    parts->micro = (rest / 1000U) % 1000U;
}

TraStatus PrintParts(const TimeParts& p, bool fileForm, char* buffer, uint32_t bufSize)
{
    // For four-digit years the digits-only form takes 20 characters and the readable one 28 with
    // its trailing space, so the buffer needs 21 or 29 bytes.
    int ret = fileForm ? sprintf_s(buffer, bufSize, "%04d%02d%02d%02d%02d%02d%03ld%03ld", static_cast<int>(p.year),
                                   p.month, p.day, p.hour, p.minute, p.second, static_cast<long>(p.milli),
                                   static_cast<long>(p.micro))
                       : sprintf_s(buffer, bufSize, "%04d-%02d-%02d %02d:%02d:%02d.%03ld.%03ld ",
                                   static_cast<int>(p.year), p.month, p.day, p.hour, p.minute, p.second,
                                   static_cast<long>(p.milli), static_cast<long>(p.micro));
    return ret < 0 ? TRACE_FORMAT_FAILED : TRACE_SUCCESS;
}

// Mirrors the layouts of PrintParts, so a change to either has to be made in both.
TraStatus PrintPartsSafe(const TimeParts& p, bool fileForm, char* buffer, uint32_t bufSize)
{
    TraceSafeText text;
    TraceSafeTextInit(&text, buffer, bufSize);
    if (p.year < 0) {
        return TRACE_TIME_FAILED;
    }
    const char* dateSep = fileForm ? "" : "-";
    TraceSafeAppendDec(&text, static_cast<uint64_t>(p.year), 4);
    TraceSafeAppendStr(&text, dateSep);
    TraceSafeAppendDec(&text, p.month, 2);
    TraceSafeAppendStr(&text, dateSep);
    TraceSafeAppendDec(&text, p.day, 2);
    TraceSafeAppendStr(&text, fileForm ? "" : " ");
    TraceSafeAppendDec(&text, p.hour, 2);
    TraceSafeAppendStr(&text, fileForm ? "" : ":");
    TraceSafeAppendDec(&text, p.minute, 2);
    TraceSafeAppendStr(&text, fileForm ? "" : ":");
    TraceSafeAppendDec(&text, p.second, 2);
    TraceSafeAppendStr(&text, fileForm ? "" : ".");
    TraceSafeAppendDec(&text, p.milli, 3);
    TraceSafeAppendStr(&text, fileForm ? "" : ".");
    TraceSafeAppendDec(&text, p.micro, 3);
    TraceSafeAppendStr(&text, fileForm ? "" : " ");
    // The appends are checked once here; a cut-off time is replaced by an empty string so that it
    // cannot pass for a whole one.
    if (!text.ok) {
        if (buffer != nullptr && bufSize > 0) {
            buffer[0] = '\0';
        }
        return TRACE_FORMAT_FAILED;
    }
    return TRACE_SUCCESS;
}

TraStatus FormatTime(uint64_t timestamp, bool fileForm, char* buffer, uint32_t bufSize)
{
    TimeParts parts;
    TraStatus ret = LocalParts(timestamp, &parts);
    if (ret != TRACE_SUCCESS) {
        return ret;
    }
    return PrintParts(parts, fileForm, buffer, bufSize);
}

TraStatus FormatTimeSafe(uint64_t timestamp, bool fileForm, char* buffer, uint32_t bufSize)
{
    TimeParts parts;
    SafeParts(timestamp, &parts);
    return PrintPartsSafe(parts, fileForm, buffer, bufSize);
}

}  // namespace

uint64_t GetCPUCycleCounter(void)
{
    return TraceReadCounter();
}

uint64_t GetCPUCycleFrequency(void)
{
#if defined(__aarch64__)
    uint64_t frequency;
    __asm__ volatile("mrs %0, cntfrq_el0" : "=r"(frequency));
    // Only the low 32 bits carry the frequency.
    frequency &= 0xFFFFFFFFULL;
    // A frequency of 0 would make TraceCycleToNs divide by zero; the fallback treats cycles as
    // nanoseconds.
    return frequency != 0 ? frequency : kNsPerSec;
#else
    return kNsPerSec;
#endif
}

uint64_t TraceCycleToNs(uint64_t cycles)
{
    // At 100 MHz, 250000001 cycles split into 2 full seconds and 50000001 cycles, giving
    // 2500000010 ns.
    const uint64_t frequency = GetCPUCycleFrequency();
    if (frequency == kNsPerSec) {
        return cycles;
    }
    // Split so that neither product overflows: frequency fits in 32 bits.
    return cycles / frequency * kNsPerSec + cycles % frequency * kNsPerSec / frequency;
}

uint64_t GetRealTime(void)
{
    struct timespec now;
    (void)clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<uint64_t>(now.tv_sec) * kNsPerSec + static_cast<uint64_t>(now.tv_nsec);
}

// Rounds up to a power of two by copying the highest set bit of n - 1 into all lower bits and
// adding 1: 5 gives 4, then 7, then 8, while 8 stays 8. Both 0 and values above 2^31 wrap to 0.
uint32_t GetNearestPoewerOfTwo(uint32_t n)
{
    uint32_t m = n - 1U;
    for (uint32_t shifted = n - 1U; shifted != 0; shifted >>= 1U) {
        m |= shifted;
    }
    return m + 1U;
}

TraStatus TimestampToStr(uint64_t timestamp, char* buffer, uint32_t bufSize)
{
    return FormatTime(timestamp, false, buffer, bufSize);
}

TraStatus TimestampToFileStr(uint64_t timestamp, char* buffer, uint32_t bufSize)
{
    return FormatTime(timestamp, true, buffer, bufSize);
}

// Does the local time lookup ahead of the safe formatters, which cannot call it. The offset is a
// snapshot: a later daylight saving change shows only after another call, and a failed lookup
// keeps the old value.
void TraceTimeZoneInit(void)
{
    time_t now = time(nullptr);
    struct tm local = {};
    if (ToolLocalTimeR(&now, &local) == TRACE_SUCCESS) {
        g_tzOffsetSec.store(local.tm_gmtoff, std::memory_order_relaxed);
    }
}

TraStatus TimestampToStrSafe(uint64_t timestamp, char* buffer, uint32_t bufSize)
{
    return FormatTimeSafe(timestamp, false, buffer, bufSize);
}

TraStatus TimestampToFileStrSafe(uint64_t timestamp, char* buffer, uint32_t bufSize)
{
    return FormatTimeSafe(timestamp, true, buffer, bufSize);
}
