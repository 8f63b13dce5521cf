#ifndef MPI_STANDIN_JPEGD_CONTROL_H
#define MPI_STANDIN_JPEGD_CONTROL_H

// Test-side view of the stand-in's JPEG decoder processor: every descriptor build with the records
// it was handed, and scripted answers. By default the processor reads the stream's frame header
// (on the host copy) and answers with its size and the format the decode writes: grey 0, 4:2:0 and
// 4:4:0 as 1, 4:2:2 as 3, 4:4:4 as 5; a stream without a readable frame header, or of another
// sampling, is refused. Product code never includes this header.

#include <cstdint>
#include <vector>

#include "qvl_vixo_mpi/jpegd_processor.h"
#include "qvl_vixo_mpi/sqe.h"

namespace mpi_standin {

constexpr uint32_t kJpegdBadArgument = 0x7003;
constexpr uint32_t kJpegdArgsTooSmall = 0x7002;
constexpr uint32_t kJpegdBadStream = 0x7005;

struct JpegdCall {
    zu_img_stream_enhance stream;  // as handed in
    zu_vdec_pic_info picIn;        // as handed in
    zu_vdec_pic_info picOut;       // as the processor left it
    const void* sqe;
    const void* args;
    uint32_t argsLimit;
    std::vector<Vixo::Sqe> sqes;  // written
    uint32_t result;
};

std::vector<JpegdCall> JpegdCalls();

// How every following build answers until Reset: its result, how many descriptors it writes (at
// most two), which of them get read-only memory, and, when `decoded` is set, the picture it
// reports instead of the stream's own.
struct JpegdScript {
    uint32_t result = 0;
    uint32_t descriptors = 2;
    std::vector<uint32_t> readOnlyMemAt;
    bool decoded = false;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t format = 0;
};
void ScriptJpegd(const JpegdScript& script);
// JpegdProcessor::Instance gives an empty pointer while unavailable.
void SetJpegdProcessorAvailable(bool available);

}  // namespace mpi_standin

#endif
