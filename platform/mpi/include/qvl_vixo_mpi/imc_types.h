#ifndef QVL_VIXO_MPI_IMC_TYPES_H
#define QVL_VIXO_MPI_IMC_TYPES_H

// Picture and region records of the image unit.

#include <cstddef>
#include <cstdint>

// Pixel-format numbers; any 32-bit value may be stored, the names are those this library knows.
enum zu_pixel_format : uint32_t {
    PIXEL_FORMAT_YUV_400 = 0,
    PIXEL_FORMAT_YUV_SEMIPLANAR_420 = 1,
    PIXEL_FORMAT_YVU_SEMIPLANAR_420 = 2,
    PIXEL_FORMAT_RGB_888 = 12,
    PIXEL_FORMAT_RGB_888_PLANAR = 69,
    PIXEL_FORMAT_FLOAT32_SINGLE = 138,
    PIXEL_FORMAT_UNKNOWN = 10000,
};

struct zu_imc_pic_info {
    void* picture_address;
    uint32_t picture_buffer_size;
    uint32_t picture_width;
    uint32_t picture_height;
    uint32_t picture_width_stride;
    uint32_t picture_height_stride;
    zu_pixel_format picture_format;
};
static_assert(sizeof(zu_imc_pic_info) == 32, "picture record is 32 bytes");
static_assert(offsetof(zu_imc_pic_info, picture_buffer_size) == 8, "buffer size follows the address");
static_assert(offsetof(zu_imc_pic_info, picture_format) == 28, "format is the last field");

// The general picture record (same layout as the image unit's): tools lay out its strides and size.
struct zu_pic_info {
    void* picture_address;
    uint32_t picture_buffer_size;
    uint32_t picture_width;
    uint32_t picture_height;
    uint32_t picture_width_stride;
    uint32_t picture_height_stride;
    zu_pixel_format picture_format;
};
static_assert(sizeof(zu_pic_info) == 32, "picture record is 32 bytes");
static_assert(offsetof(zu_pic_info, picture_buffer_size) == 8, "buffer size follows the address");
static_assert(offsetof(zu_pic_info, picture_width_stride) == 20, "strides follow width and height");
static_assert(offsetof(zu_pic_info, picture_format) == 28, "format is the last field");

struct zu_imc_region {
    uint32_t left_offset;
    uint32_t top_offset;
    uint32_t right_offset;
    uint32_t bottom_offset;
};
static_assert(sizeof(zu_imc_region) == 16, "region record is 16 bytes");

struct zu_imc_crop_resize_paste_region {
    zu_imc_pic_info dest_pic_info;
    zu_imc_region crop_region;
    zu_imc_region paste_region;
    uint32_t resize_width;
    uint32_t resize_height;
    uint32_t interpolation;
    uint32_t reserved;
};
static_assert(offsetof(zu_imc_crop_resize_paste_region, dest_pic_info) == 0, "begins with its destination picture");
static_assert(sizeof(zu_imc_crop_resize_paste_region) == 80, "crop-resize-paste region is 80 bytes");

#endif
