#ifndef VIXO_FRAMEWORK_VIXO_TOOLS_H
#define VIXO_FRAMEWORK_VIXO_TOOLS_H

// Stateless format tools shared by the descriptors and the kernels: buffer layout of a picture from
// its pixel format, and the layout of a FORMAT_ND tensor guessed from its shape.

#include <cstdint>
#include <limits>

#include "framework/VixoExport.h"
#include "ko/graph_types.h"
#include "kort/kernel_context.h"
#include "qvl_vixo_mpi/imc_types.h"

namespace Vixo {

// The largest value of a 32-bit picture or record field, for checks made in 64 bits.
constexpr uint64_t VIXO_MAX_UINT32 = std::numeric_limits<uint32_t>::max();

// The primary format of a format word (its low 8 bits), which names the layout; the bits above
// carry a sub-format.
constexpr ko::Format PrimaryFormat(ko::Format format)
{
    return static_cast<ko::Format>(static_cast<uint32_t>(format) & 0xFFU);
}

// Sets the row stride in bytes, the row count (height rounded up to heightAlign) and the buffer
// size from the picture's pixel format, width and height. An alignment of 0 rounds to 0. A pixel
// format without a layout, or a layout whose stride or size does not fit 32 bits, gets buffer size
// 0 and keeps both strides.
VIXO_EXPORT void ConfigureStrideAndBufferSize(zu_pic_info& pic, uint32_t widthAlign, uint32_t heightAlign);

// Settles a FORMAT_ND format as NHWC or NCHW from a 3- or 4-dimensional shape (channels of 1 or 3
// last, else first); any other format is left alone. False, with the format unchanged, when the
// shape settles nothing.
VIXO_EXPORT bool InferDataFormatND(const kort::Shape& shape, ko::Format& format);

}  // namespace Vixo

#endif
