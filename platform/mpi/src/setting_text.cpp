/*
 * Formats numbers, addresses and pictures as text, using small stack buffers sized for the longest
 * result.
 */
#include "setting_text.h"

#include <cstdint>
#include <cstdio>

namespace mpi_standin {

std::string DoubleText(double value)
{
    char text[40];
    // Seventeen digits are enough to read the same double back, so 0.1 becomes
    // 0.10000000000000001.
    std::snprintf(text, sizeof(text), "%.17g", value);
    return text;
}

std::string FloatText(float value)
{
    char text[40];
    // Nine digits do the same for a float: 0.1f becomes 0.100000001.
    std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(value));
    return text;
}

std::string PointerText(const void* value)
{
    // A 64-bit address needs at most 2 + 16 characters and the terminator, 19 bytes; null is
    // written as 0x0.
    char text[24];
    std::snprintf(text, sizeof(text), "0x%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(value)));
    return text;
}

std::string PicText(const zu_imc_pic_info& pic)
{
    return "addr=" + PointerText(pic.picture_address) + " size=" + std::to_string(pic.picture_buffer_size) +
           " w=" + std::to_string(pic.picture_width) + " h=" + std::to_string(pic.picture_height) +
           " ws=" + std::to_string(pic.picture_width_stride) + " hs=" + std::to_string(pic.picture_height_stride) +
           " fmt=" + std::to_string(static_cast<uint32_t>(pic.picture_format));
}

}  // namespace mpi_standin
