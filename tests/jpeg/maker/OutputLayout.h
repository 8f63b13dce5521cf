#ifndef TESTS_JPEG_MAKER_OUTPUT_LAYOUT_H
#define TESTS_JPEG_MAKER_OUTPUT_LAYOUT_H

// The decoder's semi-planar output layouts as the tests and fuzzers expect them, written from the
// layout table rather than from the decoder's code: which chroma rows and pairs a layout writes
// and where each pair comes from (source chroma row r * rowStep, column k * colStep, clamped).

#include <cstddef>
#include <cstdint>

namespace jpegmaker {

struct ChromaRule {
    size_t rows;
    size_t pairs;
    size_t pitchFactor;  // chroma row pitch in multiples of the Y row pitch
    size_t rowStep;
    size_t colStep;
};

// code: the decoder's subsampling code (0 4:4:4, 1 4:2:2, 2 4:2:0, 3 4:4:0, 4 grey); pw x ph the
// Y plane of the decode buffer; padCol/padRow the duplicated column and row.
ChromaRule ChromaRuleFor(uint32_t code, uint32_t format, size_t pw, size_t ph, size_t padCol, size_t padRow);

// Bytes an output with Y rows `stride` apart and `heightStride` rows of Y needs.
size_t OutputExtent(const ChromaRule& rule, uint32_t code, uint32_t format, size_t stride, size_t heightStride);

// Bytes a picture in a rotation layout (0 Y only; 1, 2 4:2:0; 3, 4 4:2:2; 5, 6 4:4:0; 7, 8 4:4:4)
// spans with Y rows `stride` apart and its chroma plane after `heightStride` rows; other formats
// count the Y plane only.
size_t RotationExtent(uint32_t format, size_t width, size_t height, size_t stride, size_t heightStride);

}  // namespace jpegmaker

#endif
