// Every binary16 pattern against the compiler's own conversion.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "colour/HalfFloat.h"

namespace {

// The compiler's own binary16 type: AArch64 C++ has the storage type __fp16, x86-64 has _Float16.
#if defined(__aarch64__)
using CompilerHalf = __fp16;
#else
using CompilerHalf = _Float16;
#endif

TEST(HalfFloat, EveryPatternMatchesTheCompilersConversion)
{
    // The counter is wider than the pattern: a 16-bit one would wrap from 0xFFFF to 0 and the loop
    // would never end.
    for (uint32_t bits = 0; bits <= 0xFFFFU; ++bits) {
        const uint16_t pattern = static_cast<uint16_t>(bits);
        CompilerHalf half;
        std::memcpy(&half, &pattern, sizeof(half));
        const double expected = static_cast<double>(half);
        const double got = Vixo::HalfToDouble(pattern);
        // NaN compares unequal to itself and its payload may differ between conversions, so just
        // its being NaN and its sign are compared.
        if (std::isnan(expected)) {
            ASSERT_TRUE(std::isnan(got)) << std::hex << bits;
            ASSERT_EQ(std::signbit(got), std::signbit(expected)) << std::hex << bits;
            continue;
        }
        // Comparing bits tells -0 from +0, which == on doubles would treat as equal.
        uint64_t expectedBits;
        uint64_t gotBits;
        std::memcpy(&expectedBits, &expected, sizeof(expected));
        std::memcpy(&gotBits, &got, sizeof(got));
        ASSERT_EQ(gotBits, expectedBits) << std::hex << bits << ": " << got << " vs " << expected;
    }
}

TEST(HalfFloat, NamedPatterns)
{
    EXPECT_EQ(Vixo::HalfToDouble(0x3C00), 1.0);
    EXPECT_TRUE(std::signbit(Vixo::HalfToDouble(0x8000)));
    EXPECT_EQ(Vixo::HalfToDouble(0x0001), std::ldexp(1.0, -24));
    // The largest subnormal: 1023 steps of 2^-24, with no implicit leading one.
    EXPECT_EQ(Vixo::HalfToDouble(0x03FF), 1023 * std::ldexp(1.0, -24));
    // The largest finite value: (2 - 2^-10) * 2^15 = 65504.
    EXPECT_EQ(Vixo::HalfToDouble(0x7BFF), 65504.0);
    EXPECT_TRUE(std::isinf(Vixo::HalfToDouble(0x7C00)));
    EXPECT_TRUE(std::isinf(Vixo::HalfToDouble(0xFC00)) && Vixo::HalfToDouble(0xFC00) < 0);
    EXPECT_TRUE(std::isnan(Vixo::HalfToDouble(0x7C01)));
}

}  // namespace
