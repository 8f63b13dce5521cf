#ifndef VIXO_GEOMETRY_SATURATING_CONVERT_H
#define VIXO_GEOMETRY_SATURATING_CONVERT_H

#include <cstdint>
#include <limits>

namespace Vixo {

// float to uint32 toward zero, saturating: negative values and NaN give 0, 2^32 and above give
// 4294967295. A plain cast of such values is undefined.
inline uint32_t SaturateToUint32(float value)
{
    if (!(value > 0.0F)) {
        return 0;
    }
    if (value >= 4294967296.0F) {
        return std::numeric_limits<uint32_t>::max();
    }
    return static_cast<uint32_t>(value);
}

}  // namespace Vixo

#endif
