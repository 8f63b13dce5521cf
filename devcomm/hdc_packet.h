#ifndef DEVCOMM_HDC_PACKET_H
#define DEVCOMM_HDC_PACKET_H

// One channel packet: one driver message buffer carrying the next piece of a message.

#include <stddef.h>
#include <stdint.h>

namespace Oxa {

constexpr uint32_t IDE_HDC_PACKET_TYPE = 0xB0;
constexpr uint32_t IDE_MIN_HDC_SEGMENT = 1024;
constexpr uint32_t IDE_MAX_HDC_SEGMENT = 524288;

// Wire format, little endian. The payload starts at `value` and runs on for `len` bytes; the
// header counts as the whole 12 bytes in size arithmetic, so a packet buffer is `len` + 12 bytes.
struct IdeHdcPacket {
    uint32_t len;
    uint32_t type;
    uint8_t isLast;
    char value[3];
};
static_assert(sizeof(IdeHdcPacket) == 12, "packet header counts as 12 bytes");
static_assert(offsetof(IdeHdcPacket, len) == 0 && offsetof(IdeHdcPacket, type) == 4 &&
                  offsetof(IdeHdcPacket, isLast) == 8 && offsetof(IdeHdcPacket, value) == 9,
              "packet header layout");

constexpr uint32_t IDE_HDC_PACKET_HEAD = sizeof(IdeHdcPacket);
constexpr size_t IDE_HDC_PAYLOAD_OFFSET = offsetof(IdeHdcPacket, value);
// Bytes behind a packet's payload that travel without a meaning.
constexpr size_t IDE_HDC_PADDING = IDE_HDC_PACKET_HEAD - IDE_HDC_PAYLOAD_OFFSET;

// The payload of one driver receive.
struct IoVec {
    void* base;
    uint32_t len;
};

// 1 once the packet with isLast 1 was read.
struct IdeLastPacket {
    uint8_t last;
};

// A message on its way out: its bytes, its length, and the payload one packet carries.
struct DataSendMsg {
    const void* buf;
    uint32_t bufLen;
    uint32_t payloadCapacity;
};

}  // namespace Oxa

#endif
