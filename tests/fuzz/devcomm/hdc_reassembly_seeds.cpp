// Seeds of the reassembly fuzzer: whole trains, trains split across receives, empty buffers and
// a malformed packet, under each read flag.
#include "hdc_peer.h"
#include "hdc_reassembly_input.h"

#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        return 2;
    }
    using hdc_test::Bytes;
    std::vector<hdc_fuzz::ReassemblyInput> seeds;
    // The same 2500-byte message under each flag, with every packet in a receive of its own, so
    // that a read has to join them across receives.
    for (int flag = 0; flag < 3; ++flag) {
        hdc_fuzz::ReassemblyInput one{flag, {}};
        for (const Bytes& packet : hdc_test::Train(hdc_test::Pattern(2500), 1024)) {
            one.receives.push_back({packet});
        }
        seeds.push_back(one);
    }
    hdc_fuzz::ReassemblyInput mixed{1, {}};
    // Three buffers in one receive, the middle one empty; it is written as a zero length and still
    // counts as a buffer.
    mixed.receives.push_back({hdc_test::Packet(hdc_test::Text("ab"), false), {}, hdc_test::Packet({}, false)});
    mixed.receives.push_back({hdc_test::Packet(hdc_test::Text("cd"), true), hdc_test::Packet(hdc_test::Text("e"), true)});
    mixed.receives.push_back({hdc_test::Packet(hdc_test::Text("bad"), true, 0xB1)});
    mixed.receives.push_back({hdc_test::Packet(hdc_test::Text("tail"), false)});
    seeds.push_back(mixed);
    for (size_t i = 0; i < seeds.size(); ++i) {
        // Flags 0 to 2 survive the modulo 3 in ParseInput, so the fuzzer gets back exactly the
        // flag and buffers built here.
        Bytes bytes = hdc_fuzz::WriteInput(seeds[i]);
        std::ofstream out(std::string(argv[1]) + "/seed" + std::to_string(i), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return 0;
}
