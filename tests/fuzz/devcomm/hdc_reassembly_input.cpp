/*
 * Turns fuzz bytes into a read flag and groups of driver buffers, and writes such groups back in
 * the same layout for the seeds.
 */
#include "hdc_reassembly_input.h"

#include <algorithm>

namespace hdc_fuzz {

ReassemblyInput ParseInput(const uint8_t* data, size_t size)
{
    ReassemblyInput input{size > 0 ? data[0] % 3 : 0, {}};
    size_t at = 1;
    while (at < size) {
        int buffers = 1 + (data[at++] & 3);
        std::vector<velmar_hal::Bytes> receive;
        // With under two bytes left no length can be read, so the receive keeps fewer buffers than
        // announced, even none.
        for (int i = 0; i < buffers && at + 2 <= size; ++i) {
            size_t len = static_cast<size_t>(data[at]) | (static_cast<size_t>(data[at + 1]) << 8);
            at += 2;
            len = std::min(len, size - at);
            receive.emplace_back(data + at, data + at + len);
            at += len;
        }
        input.receives.push_back(std::move(receive));
    }
    return input;
}

velmar_hal::Bytes WriteInput(const ReassemblyInput& input)
{
    velmar_hal::Bytes out{static_cast<unsigned char>(input.flag)};
    for (const auto& receive : input.receives) {
        // Count minus one, undoing the 1 + in ParseInput. A receive must hold 1 to 4 buffers: five
        // would store 4, whose low two bits read back as one.
        out.push_back(static_cast<unsigned char>(receive.size() - 1));
        for (const auto& buffer : receive) {
            out.push_back(static_cast<unsigned char>(buffer.size() & 0xFF));
            out.push_back(static_cast<unsigned char>(buffer.size() >> 8));
            out.insert(out.end(), buffer.begin(), buffer.end());
        }
    }
    return out;
}

}  // namespace hdc_fuzz
