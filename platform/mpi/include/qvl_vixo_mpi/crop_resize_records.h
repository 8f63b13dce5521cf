#ifndef QVL_VIXO_MPI_CROP_RESIZE_RECORDS_H
#define QVL_VIXO_MPI_CROP_RESIZE_RECORDS_H

// Records of the crop, resize, paste and border operations of the image unit.

#include <cstddef>
#include <cstdint>

#include "qvl_vixo_mpi/imc_pic_info.h"

// One region of a batch: cut (top, left, width, height) out of the source, scale it to the resize
// size and paste it into its own destination picture.
struct zu_imc_crop_resize_paste_region {
    zu_imc_pic_info dest_pic_info;
    uint32_t top_offset;
    uint32_t left_offset;
    uint32_t crop_width;
    uint32_t crop_height;
    uint32_t resize_width;
    uint32_t resize_height;
    uint32_t interpolation;  // 0 bilinear, 1 nearest neighbour, 2 bicubic
    uint32_t paste_top_offset;
    uint32_t paste_left_offset;
    uint32_t paste_width;
    uint32_t paste_height;
    uint32_t reserved;
};
static_assert(offsetof(zu_imc_crop_resize_paste_region, dest_pic_info) == 0, "begins with its destination picture");
static_assert(offsetof(zu_imc_crop_resize_paste_region, top_offset) == 32, "crop offsets follow the picture");
static_assert(offsetof(zu_imc_crop_resize_paste_region, crop_width) == 40, "crop size follows the offsets");
static_assert(offsetof(zu_imc_crop_resize_paste_region, resize_width) == 48, "resize size follows the crop");
static_assert(offsetof(zu_imc_crop_resize_paste_region, interpolation) == 56, "interpolation follows the resize");
static_assert(offsetof(zu_imc_crop_resize_paste_region, paste_top_offset) == 60, "paste place follows");
static_assert(offsetof(zu_imc_crop_resize_paste_region, reserved) == 76, "one reserved word closes the record");
static_assert(sizeof(zu_imc_crop_resize_paste_region) == 80, "crop-resize-paste region is 80 bytes");

// A crop without scaling into one destination picture.
struct zu_imc_crop_region_info {
    zu_imc_pic_info dest_pic_info;
    uint32_t top_offset;
    uint32_t left_offset;
    uint32_t crop_width;
    uint32_t crop_height;
};
static_assert(offsetof(zu_imc_crop_region_info, dest_pic_info) == 0, "begins with its destination picture");
static_assert(offsetof(zu_imc_crop_region_info, top_offset) == 32, "crop offsets follow the picture");
static_assert(offsetof(zu_imc_crop_region_info, crop_height) == 44, "crop height is the last field");
static_assert(sizeof(zu_imc_crop_region_info) == 48, "crop region is 48 bytes");

enum zu_imc_bord_type : uint32_t {
    ZU_IMC_BORDER_CONSTANT = 0,
    ZU_IMC_BORDER_EDGE = 1,
    ZU_IMC_BORDER_SYMMETRIC = 2,
    ZU_IMC_BORDER_REFLECT = 3,
};

// Border widths around the source picture, how the border is filled, and the fill values.
struct zu_imc_make_border_info {
    uint32_t top;
    uint32_t bottom;
    uint32_t left;
    uint32_t right;
    zu_imc_bord_type border_type;
    uint32_t reserved;
    double fill_value[4];
};
static_assert(offsetof(zu_imc_make_border_info, top) == 0, "widths first");
static_assert(offsetof(zu_imc_make_border_info, right) == 12, "top, bottom, left, right");
static_assert(offsetof(zu_imc_make_border_info, border_type) == 16, "border type follows the widths");
static_assert(offsetof(zu_imc_make_border_info, fill_value) == 24, "fill values follow the border type");
static_assert(sizeof(zu_imc_make_border_info) == 56, "make-border record is 56 bytes");

#endif
