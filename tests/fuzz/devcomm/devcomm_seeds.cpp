// Seed inputs for the device-bytes fuzzers, written into the folder given as the argument. With
// DEVCOMM_SEEDS_PACKETS the records are channel packets (a zero-length record ends one driver
// receive); otherwise a mode byte comes first and the records are whole messages.

#include <cstdio>
#include <string>
#include <vector>

#include "hdc_peer.h"
#include "proto_msg.h"

namespace {

using devcomm_test::Bytes;
using devcomm_test::PeerMsg;

// The length goes out low byte first, the order SplitRecords reads: a 300-byte record starts with
// 2C 01. A record must stay within 65535 bytes, or the cut length would make its tail read as
// further records.
void AddRecord(Bytes& out, const Bytes& record)
{
    out.push_back(static_cast<unsigned char>(record.size()));
    out.push_back(static_cast<unsigned char>(record.size() >> 8));
    out.insert(out.end(), record.begin(), record.end());
}

// One part of a file: the total and offset given here replace those DataMsg set.
PeerMsg Slice(uint32_t total, uint32_t offset, const std::string& bytes)
{
    PeerMsg msg = devcomm_test::DataMsg(bytes, 3);
    msg.totalLen = total;
    msg.offset = offset;
    return msg;
}

Bytes Seed(unsigned char mode, const std::vector<PeerMsg>& messages)
{
    Bytes out;
#ifdef DEVCOMM_SEEDS_PACKETS
    (void)mode;
    // Each message becomes one driver receive, since the empty record after its packets makes the
    // fuzzer send the group gathered so far.
    for (const PeerMsg& msg : messages) {
        for (const Bytes& packet : hdc_test::Train(devcomm_test::EncodeMsg(msg), 1024)) {
            AddRecord(out, packet);
        }
        AddRecord(out, Bytes());
    }
#else
    // The header fuzzer takes this byte modulo 4 to choose the kind of read.
    out.push_back(mode);
    for (const PeerMsg& msg : messages) {
        AddRecord(out, devcomm_test::EncodeMsg(msg));
    }
#endif
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        return 1;
    }
    // The file in mode 2 is ten bytes in two parts, 0 to 5 and 6 to 9. In mode 3 the name comes
    // first, and its explicit length takes in the ending zero: "../up" is five characters, so 6.
    const std::vector<Bytes> seeds = {
        Seed(0, {devcomm_test::DataMsg("hello"), devcomm_test::CtrlMsg(6)}),
        Seed(0, {devcomm_test::DataMsg(std::string(3000, 'p'))}),
        Seed(1, {devcomm_test::CtrlMsg(6), devcomm_test::CtrlMsg(11)}),
        Seed(2, {Slice(10, 0, "abcdef"), Slice(10, 6, "ghij")}),
        Seed(2, {Slice(0, 0, "")}),
        Seed(3, {devcomm_test::DataMsg(std::string("event.log", 10)), Slice(4, 0, "abcd")}),
        Seed(3, {devcomm_test::DataMsg(std::string("../up", 6)), Slice(4, 0, "abcd")}),
    };
    for (size_t i = 0; i < seeds.size(); ++i) {
        std::string path = std::string(argv[1]) + "/seed" + std::to_string(i);
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) {
            return 1;
        }
        std::fwrite(seeds[i].data(), 1, seeds[i].size(), file);
        std::fclose(file);
    }
    return 0;
}
