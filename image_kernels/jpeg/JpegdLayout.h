#ifndef IMAGE_KERNELS_JPEG_JPEGD_LAYOUT_H
#define IMAGE_KERNELS_JPEG_JPEGD_LAYOUT_H

// Geometry of the decoder's output and rotation layouts, in 64-bit arithmetic, and the checks that
// keep every read and write of the decode and the rotation inside the buffers they name.

#include <cstdint>

struct VixoJpegdSoftDec;

namespace vixo {
namespace jpegd {

bool IsToYuv420(uint32_t format);
bool IsVuOrder(uint32_t format);
// Program subsampling code of a TurboJPEG subsampling; JPEGD_SUBSAMPLING_UNSUPPORTED for 4:1:1
// and anything unknown.
uint32_t SubsamplingCode(int tjSubsamp);

// What YUV post-processing writes: the Y plane, then the chroma plane at widthStride x heightStride.
struct YuvOutputLayout {
    uint64_t yRows;
    uint64_t yRowBytes;
    uint64_t chromaRows;
    uint64_t chromaRowBytes;
    uint64_t chromaPitch;
    uint64_t fillBytes;  // grey to 4:2:0: the chroma plane is set to 128 instead
};

// 0 when the record's output fits the stream (its size already matched) and is a laid-out
// combination; -1 with an error record otherwise.
int CheckDecodeLayout(const VixoJpegdSoftDec& dec, bool toRgb, int tjSubsamp);

// Chroma plane of a rotation layout for a width x height picture whose Y rows are pitch apart.
struct ChromaPlane {
    uint64_t rows;
    uint64_t rowBytes;
    uint64_t pitch;
};
ChromaPlane RotationChromaPlane(uint32_t format, uint64_t width, uint64_t height, uint64_t pitch);
// Bytes a rotation-layout picture spans: its Y plane region and its chroma plane.
uint64_t RotationPictureExtent(uint32_t format, uint64_t width, uint64_t height, uint64_t widthStride,
                               uint64_t heightStride);

int CheckRotateLayout(const VixoJpegdSoftDec& dec);

}  // namespace jpegd
}  // namespace vixo

#endif
