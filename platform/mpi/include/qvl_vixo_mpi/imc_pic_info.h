#ifndef QVL_VIXO_MPI_IMC_PIC_INFO_H
#define QVL_VIXO_MPI_IMC_PIC_INFO_H

// The image unit's picture description and its pixel-format numbers.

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

#endif
