#ifndef MPI_STANDIN_JPEG_FRAME_HEADER_H
#define MPI_STANDIN_JPEG_FRAME_HEADER_H

// What the stand-in's JPEG processor reads of a stream: the first frame header's size and the
// pixel format a decode of it writes.

#include <cstddef>
#include <cstdint>

namespace mpi_standin {

struct JpegFrame {
    uint32_t width;
    uint32_t height;
    uint32_t format;
};

// False when the bytes hold no frame header before the first scan, or one of a sampling the
// decoder does not write.
bool ReadJpegFrame(const uint8_t* data, size_t size, JpegFrame& frame);

}  // namespace mpi_standin

#endif
