#ifndef QVL_VIXO_MPI_IMC_TYPES_H
#define QVL_VIXO_MPI_IMC_TYPES_H

// Picture and region records of the image unit.

#include <cstddef>
#include <cstdint>

#include "qvl_vixo_mpi/imc_pic_info.h"
#include "qvl_vixo_mpi/crop_resize_records.h"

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

#endif
