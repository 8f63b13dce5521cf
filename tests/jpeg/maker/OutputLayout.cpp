/*
 * Computes how many chroma rows and pairs an output layout holds and how many bytes the picture
 * spans. ChromaRuleFor turns a subsampling code and a format into a rule, which OutputExtent
 * combines with the strides; RotationExtent works from the format alone.
 */
#include "OutputLayout.h"

namespace jpegmaker {

ChromaRule ChromaRuleFor(uint32_t code, uint32_t format, size_t pw, size_t ph, size_t padCol, size_t padRow)
{
    // Formats 1 and 2 are the 4:2:0 outputs; the other formats keep the chroma density that the
    // code implies.
    const bool to420 = format == 1 || format == 2;
    switch (code) {
        case 2:
            return {ph / 2, pw / 2, 1, 1, 1};
        case 1:
            return to420 ? ChromaRule{ph / 2 + padRow, pw / 2, 1, 2, 1} : ChromaRule{ph + padRow, pw / 2, 1, 1, 1};
        case 3:
            return to420 ? ChromaRule{ph / 2, pw / 2 + padCol, 1, 1, 2} : ChromaRule{ph / 2, pw + padCol, 2, 1, 1};
        case 0:
            return to420 ? ChromaRule{ph / 2 + padRow, pw / 2 + padCol, 1, 2, 2} : ChromaRule{ph, pw, 2, 1, 1};
        default:
            return {0, 0, 1, 1, 1};
    }
}

size_t OutputExtent(const ChromaRule& rule, uint32_t code, uint32_t format, size_t stride, size_t heightStride)
{
    const size_t y = stride * heightStride;
    if (code == 4) {
        // Grey to 4:2:0 sets the whole chroma plane to 128.
        return (format == 1 || format == 2) ? y + y / 2 : y;
    }
    // The last chroma row counts only its pairs, two bytes each, not a full pitch. With 24 rows of
    // 32 pairs, factor 1 and stride 80 that is 23 * 80 + 64 = 1904. The zero test keeps rows - 1
    // from wrapping.
    return y + (rule.rows == 0 ? 0 : (rule.rows - 1) * rule.pitchFactor * stride + 2 * rule.pairs);
}

size_t RotationExtent(uint32_t format, size_t width, size_t height, size_t stride, size_t heightStride)
{
    size_t rows = 0;
    size_t pairs = 0;
    size_t pitch = stride;
    if (format == 1 || format == 2) {
        rows = height / 2;
        pairs = width / 2;
    } else if (format == 3 || format == 4) {
        rows = height;
        pairs = width / 2;
    } else if (format == 5 || format == 6) {
        rows = height / 2;
        pairs = width;
        pitch = 2 * stride;
    } else if (format == 7 || format == 8) {
        rows = height;
        pairs = width;
        pitch = 2 * stride;
    }
    return stride * heightStride + (rows == 0 ? 0 : (rows - 1) * pitch + 2 * pairs);
}

}  // namespace jpegmaker
