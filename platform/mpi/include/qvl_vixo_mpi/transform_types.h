#ifndef QVL_VIXO_MPI_TRANSFORM_TYPES_H
#define QVL_VIXO_MPI_TRANSFORM_TYPES_H

// Records of the image unit's warp and flip operations.

#include <cstddef>
#include <cstdint>

// interpolation: 0 bilinear, 1 nearest; border_type: 0 constant (border_value 0 to 2), 1 edge.
struct zu_transform_config {
    uint32_t interpolation;
    uint32_t border_type;
    double border_value[4];
};
static_assert(sizeof(zu_transform_config) == 40, "warp settings are 40 bytes");
static_assert(offsetof(zu_transform_config, border_type) == 4, "border type follows the interpolation");
static_assert(offsetof(zu_transform_config, border_value) == 8, "border values follow the codes");

// Rows 0 and 1, columns 0 to 2 carry the 2x3 affine matrix; column 3 and row 2 are 0.
struct zu_transform_matrix {
    uint32_t reserved;
    float matrix[3][4];
};
static_assert(sizeof(zu_transform_matrix) == 52, "affine matrix record is 52 bytes");
static_assert(offsetof(zu_transform_matrix, matrix) == 4, "matrix follows the leading word");

// A remap table of 8 bytes per destination pixel at a device address.
struct zu_remap_lut {
    uint32_t src_width;
    uint32_t src_height;
    uint32_t dst_width;
    uint32_t dst_height;
    uint64_t lut_address;
    uint32_t lut_size;
    uint64_t reserved;
};
static_assert(sizeof(zu_remap_lut) == 40, "remap table record is 40 bytes");
static_assert(offsetof(zu_remap_lut, dst_width) == 8, "destination size follows the source size");
static_assert(offsetof(zu_remap_lut, lut_address) == 16, "table address follows the sizes");
static_assert(offsetof(zu_remap_lut, lut_size) == 24, "table size follows its address");
static_assert(offsetof(zu_remap_lut, reserved) == 32, "reserved word closes the record");

// 0 mirrors along the width axis (columns reversed), 1 along the height axis (rows reversed).
typedef uint32_t zu_flip_mode;

#endif
