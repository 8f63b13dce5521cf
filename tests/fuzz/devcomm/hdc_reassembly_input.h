#ifndef TESTS_FUZZ_DEVCOMM_HDC_REASSEMBLY_INPUT_H
#define TESTS_FUZZ_DEVCOMM_HDC_REASSEMBLY_INPUT_H

// Input of the reassembly fuzzer: byte 0 picks the read flag (its value mod 3); then receives,
// each a count byte (1 to 4 buffers, from its low two bits) and per buffer a little-endian 16-bit
// length and that many bytes (cut short at the end of the input).

#include "velmar_hal/hdc_control.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hdc_fuzz {

struct ReassemblyInput {
    int flag;
    std::vector<std::vector<velmar_hal::Bytes>> receives;
};

ReassemblyInput ParseInput(const uint8_t* data, size_t size);
velmar_hal::Bytes WriteInput(const ReassemblyInput& input);

}  // namespace hdc_fuzz

#endif
