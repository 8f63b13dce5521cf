#ifndef VIXO_TEST_SUPPORT_HDC_PEER_H
#define VIXO_TEST_SUPPORT_HDC_PEER_H

// The device side of host-device channel sessions for tests: channel packets as the device builds
// and reads them, a scripted peer over the driver stand-in, the driver objects left open, and the
// log records of the device communication layer.

#include "velmar_hal/hdc_control.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace hdc_test {

using velmar_hal::Bytes;

constexpr uint32_t kPacketType = 0xB0;
constexpr uint32_t kPacketHead = 12;

// One packet: len, type, isLast, the payload from byte 9, and 3 bytes of padding.
Bytes Packet(const Bytes& payload, bool isLast, uint32_t type = kPacketType);
// A message cut into packets of at most `maxSegment` bytes, as the host cuts it.
std::vector<Bytes> Train(const Bytes& message, uint32_t maxSegment);

struct ParsedPacket {
    bool ok;  // long enough for its header and its len
    uint32_t len;
    uint32_t type;
    uint8_t isLast;
    Bytes payload;
    Bytes raw;  // the whole packet as it travelled, padding included
};
ParsedPacket Parse(const Bytes& packet);

// A message as the host's sender puts it on the wire, padding included: the sender fills one
// packet buffer that starts zeroed, so the padding of a full packet is zero and that of a shorter
// last packet holds the bytes the packet before it left there.
std::vector<Bytes> SentTrain(const Bytes& message, uint32_t maxSegment);

Bytes Pattern(size_t size, unsigned seed = 1);
Bytes Text(const std::string& text);

// A scripted device: collects every packet the host sends (it installs the peer hook) and joins
// them into messages per session; `onMessage`, when set, runs inside halHdcSend for each whole
// message, and may answer with Reply.
class DevicePeer {
public:
    using OnMessage = std::function<void(HDC_SESSION session, const Bytes& message)>;
    explicit DevicePeer(OnMessage onMessage = nullptr);
    ~DevicePeer();
    DevicePeer(const DevicePeer&) = delete;
    DevicePeer& operator=(const DevicePeer&) = delete;

    std::vector<ParsedPacket> Packets(HDC_SESSION session) const;
    std::vector<Bytes> Messages(HDC_SESSION session) const;
    // Every packet of every session, in arrival order.
    std::vector<ParsedPacket> AllPackets() const;
    // Sends `message` to the host as a train for `maxSegment`, one receive per packet.
    static void Reply(HDC_SESSION session, const Bytes& message, uint32_t maxSegment = 524288);

private:
    void OnPacket(HDC_SESSION session, const Bytes& packet);

    OnMessage onMessage_;
    mutable std::mutex mutex_;
    std::vector<std::pair<HDC_SESSION, ParsedPacket>> packets_;
    std::map<HDC_SESSION, Bytes> partial_;
    std::map<HDC_SESSION, std::vector<Bytes>> messages_;
};

// "" when no client, server, session, driver message or epoll is open; else what is.
std::string OpenDriverObjects();

// Messages (prefix "[file:line][tid:N]>>> " removed) of module 1 at `level`, oldest first.
std::vector<std::string> OxaMessages(int level);
// Number of those records that contain `part`.
int CountOxaMessages(int level, const std::string& part);

}  // namespace hdc_test

#endif
