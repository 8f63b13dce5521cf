#ifndef QVL_VIXO_MPI_JPEGD_PROCESSOR_H
#define QVL_VIXO_MPI_JPEGD_PROCESSOR_H

// The JPEG decoder's processor: turns one JPEG stream into the decoder's task descriptors and
// argument data, and tells the caller what picture the decode will write.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "qvl_vixo_mpi/imc_types.h"

// A JPEG stream, where the host and the device see it.
struct zu_img_stream_enhance {
    uint64_t reserved0;
    const void* host_addr;
    uint64_t reserved1;
    const void* device_addr;
    uint64_t stream_size;
    uint64_t reserved2;
};
static_assert(sizeof(zu_img_stream_enhance) == 48, "stream record is 48 bytes");
static_assert(offsetof(zu_img_stream_enhance, host_addr) == 8, "host address at byte 8");
static_assert(offsetof(zu_img_stream_enhance, device_addr) == 24, "device address at byte 24");
static_assert(offsetof(zu_img_stream_enhance, stream_size) == 32, "length at byte 32");

// The decoded picture: the caller gives its buffer, the processor writes back width, height and
// pixel format of what the decode produces.
struct zu_vdec_pic_info {
    uint32_t width;
    uint32_t height;
    uint32_t width_stride;
    uint32_t height_stride;
    zu_pixel_format pixel_format;
    uint32_t reserved0;
    void* buffer_addr;
    uint32_t buffer_size;
    uint32_t reserved[3];
};
static_assert(sizeof(zu_vdec_pic_info) == 48, "decoded picture record is 48 bytes");
static_assert(offsetof(zu_vdec_pic_info, width_stride) == 8, "strides at byte 8");
static_assert(offsetof(zu_vdec_pic_info, pixel_format) == 16, "pixel format at byte 16");
static_assert(offsetof(zu_vdec_pic_info, buffer_addr) == 24, "buffer address at byte 24");
static_assert(offsetof(zu_vdec_pic_info, buffer_size) == 32, "buffer size at byte 32");

namespace Vixo {
namespace Jpegd {

class JpegdProcessor {
public:
    // The shared processor of the process.
    static std::shared_ptr<JpegdProcessor> Instance();

    // Writes the decode's descriptors (at most two) at `sqe` and their arguments at `args` within
    // `argsLimit` bytes, and the decoded width, height and format into `pic`; 0 or an error code.
    uint32_t CreateTlvListForOpKernel(const zu_img_stream_enhance* stream, zu_vdec_pic_info* pic, uint32_t* sqe,
                                      void* args, uint32_t argsLimit);
};

}  // namespace Jpegd
}  // namespace Vixo

#endif
