#ifndef VIXO_COLOUR_HALF_FLOAT_H
#define VIXO_COLOUR_HALF_FLOAT_H

// IEEE 754 binary16 to double, exactly. Exponent 31 gives infinity (fraction 0) or a NaN carrying
// the fraction, as the format defines, so a mean of that pattern never passes for a finite value.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace Vixo {

inline double HalfToDouble(uint16_t bits)
{
    const bool negative = (bits & 0x8000U) != 0;
    const uint32_t exponent = (bits >> 10) & 0x1FU;
    const uint32_t fraction = bits & 0x3FFU;
    double magnitude;
    if (exponent == 0) {
        magnitude = std::ldexp(static_cast<double>(fraction), -24);
    } else if (exponent < 31) {
        magnitude = std::ldexp(static_cast<double>(fraction | 0x400U), static_cast<int>(exponent) - 25);
    } else if (fraction == 0) {
        magnitude = std::numeric_limits<double>::infinity();
    } else {
        // Quiet NaN with the half's fraction moved to the top of the double's fraction.
        const uint64_t nanBits = 0x7FF8000000000000ULL | (static_cast<uint64_t>(fraction) << 42);
        std::memcpy(&magnitude, &nanBits, sizeof(magnitude));
    }
    return negative ? -magnitude : magnitude;
}

}  // namespace Vixo

#endif
