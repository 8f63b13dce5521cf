#ifndef VIXO_FRAMEWORK_VIXO_TOOLS_H
#define VIXO_FRAMEWORK_VIXO_TOOLS_H

// Stateless format tools shared by the descriptors and the kernels: buffer layout of a picture from
// its pixel format, the layout of a FORMAT_ND tensor guessed from its shape, and shapes as text.

#include <cstdint>
#include <limits>
#include <string>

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

// A shape of the runtime or of a graph op description as "[1,480,640,3]", for reports. Picture
// shapes have 3 or 4 dimensions; a longer one is shown by its first 8 and "...", so that two
// shapes always fit a report's reason, whatever dimension count a shape claims.
template <typename ShapeT>
std::string ShapeText(const ShapeT& shape)
{
    constexpr size_t kShownDims = 8;
    std::string text = "[";
    for (size_t i = 0; i < shape.GetDimNum() && i < kShownDims; ++i) {
        text += (i == 0 ? "" : ",") + std::to_string(shape.GetDim(i));
    }
    return text + (shape.GetDimNum() > kShownDims ? ",...]" : "]");
}

}  // namespace Vixo

#endif
