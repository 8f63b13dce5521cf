/*
 * Plays the device end of a host-device channel and gathers evidence for tests. Train and Packet
 * cut a message into framed packets, and Parse undoes the framing. DevicePeer receives host
 * packets through the driver's peer hook, parses them, joins payloads per session until a last
 * packet arrives, then calls the callback, which can answer through Reply. Separate helpers
 * summarise open driver objects and filter log records.
 */
#include "hdc_peer.h"

#include "velmarlog/log.h"
#include "velmarlog/log_control.h"

#include <algorithm>
#include <cstring>

namespace hdc_test {
namespace {

constexpr int kOxaModule = 1;
constexpr int kRunLogFlag = 0x1000000;

// Little-endian whatever the machine's byte order: 12 is written as 0C 00 00 00. The four bytes
// must already exist in out.
void PutU32(Bytes& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        out[at + i] = static_cast<unsigned char>(v >> (8 * i));
    }
}

uint32_t GetU32(const Bytes& in, size_t at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        v |= static_cast<uint32_t>(in[at + i]) << (8 * i);
    }
    return v;
}

// Cuts after the first marker; text without one comes back whole.
std::string MessageOf(const std::string& text)
{
    const std::string marker = ">>> ";
    std::string::size_type start = text.find(marker);
    return start == std::string::npos ? text : text.substr(start + marker.size());
}

}  // namespace

Bytes Packet(const Bytes& payload, bool isLast, uint32_t type)
{
    Bytes out(payload.size() + kPacketHead, 0);
    PutU32(out, 0, static_cast<uint32_t>(payload.size()));
    PutU32(out, 4, type);
    out[8] = isLast ? 1 : 0;
    // The payload starts right after the isLast byte at 8, so of the 12 extra bytes 9 lie before
    // it and 3 zero bytes after it.
    std::copy(payload.begin(), payload.end(), out.begin() + 9);
    return out;
}

std::vector<Bytes> Train(const Bytes& message, uint32_t maxSegment)
{
    std::vector<Bytes> packets;
    // maxSegment covers the whole packet and must exceed 12, or the loop below could not advance
    // properly. With 24, room is 12, so a 30-byte message becomes payloads of 12, 12 and 6. An
    // empty message gives no packets.
    size_t room = maxSegment - kPacketHead;
    for (size_t at = 0; at < message.size(); at += room) {
        size_t chunk = std::min(room, message.size() - at);
        Bytes payload(message.begin() + static_cast<long>(at), message.begin() + static_cast<long>(at + chunk));
        packets.push_back(Packet(payload, at + chunk == message.size()));
    }
    return packets;
}

std::vector<Bytes> SentTrain(const Bytes& message, uint32_t maxSegment)
{
    std::vector<Bytes> packets = Train(message, maxSegment);
    // Goes front to back, as each packet takes its padding from the one before. In the 12, 12, 6
    // example the last packet is 18 bytes long, so its bytes 15 to 17 come from the same places in
    // the second packet, which hold payload there.
    for (size_t i = 1; i < packets.size(); ++i) {
        Bytes& packet = packets[i];
        const Bytes& before = packets[i - 1];
        const size_t pad = packet.size() - 3;
        std::copy(before.begin() + static_cast<long>(pad), before.begin() + static_cast<long>(pad + 3),
                  packet.begin() + static_cast<long>(pad));
    }
    return packets;
}

ParsedPacket Parse(const Bytes& packet)
{
    // ok stays false until both length checks pass; raw is kept in either case.
    ParsedPacket p{false, 0, 0, 0, {}, packet};
    if (packet.size() < kPacketHead) {
        return p;
    }
    p.len = GetU32(packet, 0);
    p.type = GetU32(packet, 4);
    p.isLast = packet[8];
    // Subtracting from the size, already known to be at least 12, avoids the overflow that adding
    // 12 to a huge len could cause. On failure the header fields stay filled in and the payload
    // stays empty.
    if (p.len > packet.size() - kPacketHead) {
        return p;
    }
    p.ok = true;
    p.payload.assign(packet.begin() + 9, packet.begin() + 9 + p.len);
    return p;
}

// Repeatable filler: the same size and seed give the same bytes. Unsigned arithmetic wraps by
// design, and bits 16 to 23 are used because the low bits of such a generator repeat quickly.
Bytes Pattern(size_t size, unsigned seed)
{
    Bytes out(size);
    uint32_t x = seed * 2654435761U + 1U;
    for (auto& b : out) {
        x = x * 1103515245U + 12345U;
        b = static_cast<unsigned char>(x >> 16);
    }
    return out;
}

Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

DevicePeer::DevicePeer(OnMessage onMessage) : onMessage_(std::move(onMessage))
{
    velmar_hal::SetPeerHook([this](HDC_SESSION session, const Bytes& packet) { OnPacket(session, packet); });
}

DevicePeer::~DevicePeer()
{
    // The hook captured this object's address, so it must not outlive the object.
    velmar_hal::SetPeerHook(nullptr);
}

void DevicePeer::OnPacket(HDC_SESSION session, const Bytes& packet)
{
    ParsedPacket parsed = Parse(packet);
    Bytes whole;
    bool complete = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        packets_.emplace_back(session, parsed);
        Bytes& partial = partial_[session];
        partial.insert(partial.end(), parsed.payload.begin(), parsed.payload.end());
        if (parsed.isLast == 1) {
            // The swap takes the joined message and leaves the session's buffer empty for the next
            // one.
            whole.swap(partial);
            messages_[session].push_back(whole);
            complete = true;
        }
    }
    // Called after the lock is released, so the callback can use Packets or Messages without
    // deadlocking on mutex_.
    if (complete && onMessage_) {
        onMessage_(session, whole);
    }
}

std::vector<ParsedPacket> DevicePeer::Packets(HDC_SESSION session) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<ParsedPacket> out;
    for (const auto& entry : packets_) {
        if (entry.first == session) {
            out.push_back(entry.second);
        }
    }
    return out;
}

std::vector<ParsedPacket> DevicePeer::AllPackets() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<ParsedPacket> out;
    for (const auto& entry : packets_) {
        out.push_back(entry.second);
    }
    return out;
}

std::vector<Bytes> DevicePeer::Messages(HDC_SESSION session) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = messages_.find(session);
    return it == messages_.end() ? std::vector<Bytes>{} : it->second;
}

// An empty message sends nothing, since Train yields no packets for it.
void DevicePeer::Reply(HDC_SESSION session, const Bytes& message, uint32_t maxSegment)
{
    for (const Bytes& packet : Train(message, maxSegment)) {
        velmar_hal::PeerSend(session, packet);
    }
}

std::string OpenDriverObjects()
{
    using velmar_hal::Live;
    const std::pair<Live, const char*> kinds[] = {
        {Live::Clients, "clients"}, {Live::Servers, "servers"}, {Live::Sessions, "sessions"},
        {Live::Messages, "messages"}, {Live::Epolls, "epolls"},
    };
    std::string open;
    for (const auto& kind : kinds) {
        unsigned long n = velmar_hal::LiveCount(kind.first);
        if (n != 0) {
            // Kinds with a zero count are left out, giving text such as "2 clients, 1 sessions".
            open += (open.empty() ? "" : ", ") + std::to_string(n) + " " + kind.second;
        }
    }
    return open;
}

std::vector<std::string> OxaMessages(int level)
{
    std::vector<std::string> out;
    for (const velmarlog::Record& r : velmarlog::Records()) {
        // Clearing the flag bit matches module 1 records both with and without it.
        if ((r.module & ~kRunLogFlag) == kOxaModule && r.level == level) {
            out.push_back(MessageOf(r.text));
        }
    }
    return out;
}

// Counts matching records, not occurrences: a message containing part twice counts once.
int CountOxaMessages(int level, const std::string& part)
{
    std::vector<std::string> messages = OxaMessages(level);
    return static_cast<int>(std::count_if(messages.begin(), messages.end(), [&part](const std::string& m) {
        return m.find(part) != std::string::npos;
    }));
}

}  // namespace hdc_test
