// Messages and files over the driver stand-in's channel against a device side that only counts
// what arrives (and answers each finished file transfer), beside memcpy of the same bytes: the
// bound a transfer that copies its payload at least once cannot pass.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "oxa_msg_proto.h"
#include "oxacore_api.h"
#include "velmar_hal/hdc_control.h"
#include "velmarlog/log_control.h"

namespace {

// The stand-in channel's segment unless a test sets another.
constexpr int64_t DEFAULT_SEGMENT = 524288;
// Payload bytes start at offset 9, right after the flag in byte 8, while a packet is sized as 12
// plus the payload; Accepted() therefore leaves three zero bytes at the end.
constexpr size_t PACKET_HEAD = 12;

// The device side: drops every packet; once the last slice of a file arrived it answers with an
// accepting control message, as a receiving device does.
class CountingDevice {
public:
    // The hook captures this, so the object must stay at one address while the hook is installed;
    // Link keeps it behind a unique_ptr. The destructor removes the hook before the maps it writes
    // to go away.
    CountingDevice()
    {
        velmar_hal::SetPeerHook([this](HDC_SESSION session, const velmar_hal::Bytes& packet) { OnPacket(session, packet); });
    }
    ~CountingDevice() { velmar_hal::SetPeerHook(nullptr); }

private:
    void OnPacket(HDC_SESSION session, const velmar_hal::Bytes& packet)
    {
        // A session seen for the first time gets false here, so its first packet is taken as the
        // start of a message.
        bool& inMessage = inMessage_[session];
        // Only the first packet of a message carries the message header; later packets of the
        // train hold bare payload and must not be read as one.
        if (!inMessage && packet.size() >= PACKET_HEAD + Oxa::MSG_HEADER_LEN) {
            Oxa::MsgProto header;
            std::memcpy(&header, packet.data() + 9, sizeof(header));
            // A slice is the last when it ends exactly at the total: offset 600 plus slice 400 of
            // total 1000 qualifies, offset 0 plus 600 does not. Adding in 64 bits keeps the sum
            // from wrapping in a narrower type.
            lastSlice_[session] = header.status == Oxa::MSG_STATUS_FILE_DATA &&
                                  static_cast<uint64_t>(header.offset) + header.sliceLen == header.totalLen;
        }
        // Byte 8 is 1 on the packet that closes a message. The answer below waits for it, so a
        // last slice cut into many packets is answered once, after its final packet.
        inMessage = packet[8] != 1;
        if (!inMessage && lastSlice_[session]) {
            lastSlice_[session] = false;
            velmar_hal::PeerSend(session, Accepted());
        }
    }

    static velmar_hal::Bytes Accepted()
    {
        Oxa::MsgProto ctrl{};
        Oxa::OxaMsgProto::CreateCtrlMsg(ctrl, Oxa::MSG_STATUS_DATA);
        velmar_hal::Bytes packet(PACKET_HEAD + sizeof(ctrl), 0);
        // Bytes 0 to 3 hold the payload length and bytes 4 to 7 the second word; the flag in byte
        // 8 is 1 because the whole message fits in this one packet.
        const uint32_t head[2] = {sizeof(ctrl), 0xB0};
        std::memcpy(packet.data(), head, sizeof(head));
        packet[8] = 1;
        std::memcpy(packet.data() + 9, &ctrl, sizeof(ctrl));
        return packet;
    }

    // Both maps are keyed by session, so packets of interleaved sessions do not disturb each
    // other's state.
    std::map<HDC_SESSION, bool> inMessage_;
    std::map<HDC_SESSION, bool> lastSlice_;
};

// A long link over a channel of `segment` bytes, quiet log.
class Link {
public:
    explicit Link(uint32_t segment)
    {
        velmar_hal::ResetHdc();
        velmarlog::SetEnabledLevel(4);
        velmar_hal::SetSegmentSize(segment);
        // After the reset, which drops hooks.
        device_ = std::make_unique<CountingDevice>();
        // Created last, so the segment size and the device hook already apply to whatever the
        // connection sends. The result may be null, which callers check through Handle().
        handle_ = OxaCreateCommHandle(HDC_SERVICE_TYPE_BBOX, 0, COMPONENT_TRACE);
    }
    ~Link()
    {
        if (handle_ != nullptr) {
            OxaDestroyCommHandle(handle_);
        }
        device_.reset();
        velmar_hal::ResetHdc();
    }
    OxaCommHandle Handle() const { return handle_; }

private:
    std::unique_ptr<CountingDevice> device_;
    OxaCommHandle handle_ = nullptr;
};

void BM_Memcpy(benchmark::State& state)
{
    const size_t bytes = static_cast<size_t>(state.range(0));
    std::vector<char> src(bytes, 's');
    std::vector<char> dst(bytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), bytes);
        // Exposing the pointer and clobbering memory keep the compiler from dropping a copy whose
        // result nobody reads.
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void BM_SendMsg(benchmark::State& state)
{
    const size_t bytes = static_cast<size_t>(state.range(0));
    Link link(static_cast<uint32_t>(state.range(1)));
    if (link.Handle() == nullptr) {
        state.SkipWithError("no link");
        return;
    }
    std::vector<char> payload(bytes, 'm');
    for (auto _ : state) {
        if (OxaSendMsg(link.Handle(), payload.data(), static_cast<uint32_t>(bytes)) != 0) {
            state.SkipWithError("send failed");
            // SkipWithError only marks the run as failed; the loop has to be left by hand.
            break;
        }
    }
    // Counts payload only, so the rate compares directly with BM_Memcpy; message headers and
    // packet heads show up as cost, not as bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void BM_SendFile(benchmark::State& state)
{
    const size_t bytes = static_cast<size_t>(state.range(0));
    // Must be a writable array, since mkstemp replaces the X characters with the name it picked.
    char path[] = "/tmp/devcomm_bench_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) {
        state.SkipWithError("no file");
        return;
    }
    std::vector<char> content(bytes, 'f');
    // A short write counts as a failure, because the rate below assumes the file holds all the
    // bytes.
    bool written = write(fd, content.data(), bytes) == static_cast<ssize_t>(bytes);
    close(fd);
    {
        // The inner block ends the link before the file is unlinked, and a failure inside it still
        // reaches the unlink.
        Link link(static_cast<uint32_t>(state.range(1)));
        if (!written || link.Handle() == nullptr) {
            state.SkipWithError("no file or link");
        } else {
            for (auto _ : state) {
                if (OxaSendFileByHandle(link.Handle(), IDE_SEND_FILE_REQ, path, "bench.bin", 1) != 0) {
                    state.SkipWithError("file send failed");
                    break;
                }
            }
        }
    }
    unlink(path);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void PayloadsAndSegments(benchmark::internal::Benchmark* bench)
{
    bench->ArgNames({"bytes", "segment"});
    // With three segments each this gives 12 runs. 512000 bytes stay below the default segment of
    // 524288, while 4 MiB is eight times that segment. The explicit int64_t gives the list a
    // single element type.
    for (int64_t bytes : {int64_t{1024}, int64_t{65536}, int64_t{512000}, int64_t{4} << 20}) {
        for (int64_t segment : {int64_t{1024}, int64_t{32768}, DEFAULT_SEGMENT}) {
            bench->Args({bytes, segment});
        }
    }
}

void FilesAndSegments(benchmark::internal::Benchmark* bench)
{
    bench->ArgNames({"bytes", "segment"});
    for (int64_t bytes : {int64_t{65536}, int64_t{4} << 20, int64_t{16} << 20}) {
        for (int64_t segment : {int64_t{1024}, int64_t{32768}, DEFAULT_SEGMENT}) {
            bench->Args({bytes, segment});
        }
    }
}

// The sizes are the union of those used for messages and files, so each of their runs has a memcpy
// of equal size to compare with.
BENCHMARK(BM_Memcpy)->ArgName("bytes")->Arg(1024)->Arg(65536)->Arg(512000)->Arg(4 << 20)->Arg(16 << 20);
BENCHMARK(BM_SendMsg)->Apply(PayloadsAndSegments);
BENCHMARK(BM_SendFile)->Apply(FilesAndSegments);

}  // namespace

BENCHMARK_MAIN();
