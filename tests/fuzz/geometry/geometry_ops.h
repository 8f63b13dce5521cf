#ifndef VIXO_TESTS_FUZZ_GEOMETRY_GEOMETRY_OPS_H
#define VIXO_TESTS_FUZZ_GEOMETRY_GEOMETRY_OPS_H

// The geometry op types in the order the fuzz bytes name them, and how the first byte of an input
// chooses the request's argument buffer size.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vixo_fuzz {

inline const std::vector<std::string>& GeometryOps()
{
    static const std::vector<std::string> ops = {
        "Crop",          "CropAndResize", "CropAndResizeV2",  "ImgCrop",      "Resize",       "ResizeV2",
        "ResizeBicubic", "ResizeBilinearV2", "ResizeNearestNeighborV2", "PadV3D", "ReverseV2", "Rotate",
        "WarpAffineV2",  "WarpPerspective"};
    return ops;
}

constexpr uint32_t kArgsBufferBytes = 204800;
// The framework's size, smaller ones on both sides of the 8192 cap and the fixed 20480 limit, and
// none at all.
constexpr uint32_t kArgsSizes[] = {kArgsBufferBytes, 100000, 81920, 50000, 4000, 640, 0, 204799};
constexpr size_t kArgsSizeChoices = sizeof(kArgsSizes) / sizeof(kArgsSizes[0]);

}  // namespace vixo_fuzz

#endif
