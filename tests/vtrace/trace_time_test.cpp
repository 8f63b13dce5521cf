/*
 * Checks the time helpers: rounding to a power of two, formatting of nanosecond timestamps and
 * conversion of the cycle counter. Fixed strings are compared under UTC only; for other zones the
 * ordinary and the Safe formatters are compared with each other. The zone is process-wide state,
 * so a scoped object switches it and puts the old one back at the end of the block.
 */
#include "utils/trace_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Time strings depend on the zone; each case sets its own and restores the previous one.
class TimeZone {
public:
    explicit TimeZone(const char* zone)
    {
        const char* old = std::getenv("TZ");
        hadOld_ = old != nullptr;
        // The value is copied because the setenv below may invalidate the pointer that getenv
        // returned.
        old_ = hadOld_ ? old : "";
        setenv("TZ", zone, 1);
        // The C library takes over the new TZ first, then the tracing code refreshes its own zone
        // state. The destructor repeats both calls in this order.
        tzset();
        TraceTimeZoneInit();
    }
    ~TimeZone()
    {
        // A variable that was unset must be removed again; setting it to an empty string would not
        // be the same state.
        if (hadOld_) {
            setenv("TZ", old_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
        TraceTimeZoneInit();
    }

private:
    bool hadOld_;
    std::string old_;
};

TEST(TraceTime, NearestPowerOfTwo)
{
    struct Case {
        uint32_t in;
        uint32_t out;
    };
    // Zero stays zero and exact powers map to themselves, while 1000 goes up to 1024 and 1025 to
    // 2048. 0x80000000 is the highest power of two that 32 bits can hold.
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 4}, Case{5, 8}, Case{1000, 1024},
                          Case{1024, 1024}, Case{1025, 2048}, Case{0x80000000U, 0x80000000U}}) {
        EXPECT_EQ(GetNearestPoewerOfTwo(c.in), c.out) << c.in;
    }
}

struct TimeCase {
    uint64_t ns;
    const char* line;
    const char* file;
};

// In this TZ notation the sign counts westward: "XST-5:30" is five and a half hours ahead of UTC
// and "YST+9" nine hours behind.
const char* const kZones[] = {"UTC", "XST-5:30", "YST+9"};

TEST(TraceTime, StringsUnderUtcAndSafeFormsAgreeInEveryZone)
{
    // Digits below a microsecond are cut, not rounded: 123456789 ns prints as .123.456, and the
    // last case stays in 2099 instead of rolling into the next year. 951782400 seconds is the leap
    // day of 2000.
    const TimeCase utc[] = {
        {0, "1970-01-01 00:00:00.000.000 ", "19700101000000000000"},
        {1500000, "1970-01-01 00:00:00.001.500 ", "19700101000000001500"},
        {951782400123456789ULL, "2000-02-29 00:00:00.123.456 ", "20000229000000123456"},
        {4102444799999999999ULL, "2099-12-31 23:59:59.999.999 ", "20991231235959999999"},
    };
    {
        TimeZone zone("UTC");
        for (const TimeCase& c : utc) {
            char line[TRACE_TIME_STR_LEN] = {};
            char file[TRACE_TIME_STR_LEN] = {};
            ASSERT_EQ(TimestampToStr(c.ns, line, sizeof(line)), TRACE_SUCCESS);
            ASSERT_EQ(TimestampToFileStr(c.ns, file, sizeof(file)), TRACE_SUCCESS);
            EXPECT_STREQ(line, c.line);
            EXPECT_STREQ(file, c.file);
        }
    }
    // Under "YST+9" the sample 0 falls on the last day of 1969, so local dates before the epoch
    // are covered too.
    const uint64_t samples[] = {0, 1500000, 951782400123456789ULL, 1700000000999999999ULL, 1719792000000000000ULL};
    for (const char* name : kZones) {
        TimeZone zone(name);
        for (uint64_t ns : samples) {
            char line[TRACE_TIME_STR_LEN] = {};
            char lineSafe[TRACE_TIME_STR_LEN] = {};
            char file[TRACE_TIME_STR_LEN] = {};
            char fileSafe[TRACE_TIME_STR_LEN] = {};
            ASSERT_EQ(TimestampToStr(ns, line, sizeof(line)), TRACE_SUCCESS);
            ASSERT_EQ(TimestampToStrSafe(ns, lineSafe, sizeof(lineSafe)), TRACE_SUCCESS);
            ASSERT_EQ(TimestampToFileStr(ns, file, sizeof(file)), TRACE_SUCCESS);
            ASSERT_EQ(TimestampToFileStrSafe(ns, fileSafe, sizeof(fileSafe)), TRACE_SUCCESS);
            EXPECT_STREQ(line, lineSafe) << name << " " << ns;
            EXPECT_STREQ(file, fileSafe) << name << " " << ns;
        }
    }
}

TEST(TraceTime, ShortBufferIsAFormattingFailure)
{
    TimeZone zone("UTC");
    // The line form has 28 characters including its closing space, so it needs 29 bytes and this
    // buffer is one short.
    char small[28];
    EXPECT_EQ(TimestampToStr(0, small, sizeof(small)), TRACE_FORMAT_FAILED);
    EXPECT_EQ(TimestampToStrSafe(0, small, sizeof(small)), TRACE_FORMAT_FAILED);
    EXPECT_STREQ(small, "");
    // The file form has 20 digits, again one byte too many once the terminator is added.
    char twenty[20];
    EXPECT_EQ(TimestampToFileStr(0, twenty, sizeof(twenty)), TRACE_FORMAT_FAILED);
    EXPECT_EQ(TimestampToFileStrSafe(0, twenty, sizeof(twenty)), TRACE_FORMAT_FAILED);
}

TEST(TraceTime, CounterIsMonotonicAndConvertsByItsFrequency)
{
    uint64_t a = GetCPUCycleCounter();
    uint64_t b = GetCPUCycleCounter();
    EXPECT_LE(a, b);
    const uint64_t f = GetCPUCycleFrequency();
    ASSERT_GT(f, 0U);
    // As many cycles as the frequency make one second, so the expected values hold on a machine
    // with any counter rate.
    EXPECT_EQ(TraceCycleToNs(f), 1000000000ULL);
    EXPECT_EQ(TraceCycleToNs(3 * f + f / 2), 3500000000ULL);
    EXPECT_EQ(TraceCycleToNs(0), 0U);
}

}  // namespace
