// Writing one message as a train of channel packets.
#include "hdc_api.h"

#include "cbnd/cbnd.h"
#include "hdc_driver.h"
#include "hdc_packet.h"
#include "memory_utils.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace Oxa {
namespace {

constexpr int HDC_WRITE_ARG_ERROR = 3;

// Sends the message packet by packet through one driver message with one buffer slot; the packet
// buffer holds the largest packet of the message. 0, HDC_WRITE_ARG_ERROR or the driver's code.
int HdcWritePackage(void* session, drvHdcMsg* msg, int flag, const DataSendMsg& data, char* packet)
{
    if (session == nullptr) {
        OXA_LOGE("session is nullptr");
        return HDC_WRITE_ARG_ERROR;
    }
    if (data.buf == nullptr) {
        OXA_LOGE("buf is nullptr");
        return HDC_WRITE_ARG_ERROR;
    }
    if (msg == nullptr) {
        OXA_LOGE("pmsg is nullptr");
        return HDC_WRITE_ARG_ERROR;
    }
    if (packet == nullptr) {
        OXA_LOGE("packet is nullptr");
        return HDC_WRITE_ARG_ERROR;
    }
    const char* next = static_cast<const char*>(data.buf);
    uint32_t remaining = data.bufLen;
    while (remaining > 0) {
        uint32_t chunk = std::min(remaining, data.payloadCapacity);
        IdeHdcPacket head = {};
        head.len = chunk;
        head.type = IDE_HDC_PACKET_TYPE;
        head.isLast = remaining == chunk ? 1 : 0;
        (void)memcpy_s(packet, IDE_HDC_PAYLOAD_OFFSET, &head, IDE_HDC_PAYLOAD_OFFSET);
        // A message already in place behind the head is not copied onto itself.
        if (packet + IDE_HDC_PAYLOAD_OFFSET != next &&
            memcpy_s(packet + IDE_HDC_PAYLOAD_OFFSET, chunk + IDE_HDC_PACKET_HEAD - IDE_HDC_PAYLOAD_OFFSET, next,
                     chunk) != 0) {
            OXA_LOGE("memory copy failed");
            return HDC_WRITE_ARG_ERROR;
        }
        int ret = HDC_DRV(drvHdcAddMsgBuffer, msg, packet, static_cast<int>(chunk + IDE_HDC_PACKET_HEAD));
        if (ret != DRV_ERROR_NONE) {
            OXA_LOGE("Hdc Add Msg Buffer, error: %d", ret);
            return ret;
        }
        ret = HDC_DRV(halHdcSend, session, msg, static_cast<uint64_t>(flag), 0U);
        if (ret != DRV_ERROR_NONE) {
            OXA_LOGE("Hdc Send, error: %d", ret);
            return ret;
        }
        ret = HDC_DRV(drvHdcReuseMsg, msg);
        if (ret != DRV_ERROR_NONE) {
            OXA_LOGE("Hdc Reuse Msg, error: %d", ret);
            return ret;
        }
        next += chunk;
        remaining -= chunk;
    }
    return 0;
}

bool WriteArgsValid(const void* session, const void* buf, int len)
{
    if (session == nullptr) {
        OXA_LOGE("session is nullptr");
        return false;
    }
    if (buf == nullptr) {
        OXA_LOGE("buf is nullptr");
        return false;
    }
    if (len <= 0) {
        OXA_LOGE("len is invalid");
        return false;
    }
    return true;
}

// Zeroes the padding of a message's first packet: the one part of a buffer from malloc that the
// packets may send without writing it first. The padding of a shorter last packet then holds what
// the packet before it left, as in a packet buffer that started zeroed.
void ClearFirstPadding(char* packet, size_t packetSize)
{
    (void)memset_s(packet + packetSize - IDE_HDC_PADDING, IDE_HDC_PADDING, 0, IDE_HDC_PADDING);
}

// Sends `len` bytes at `data` as one message. `inPlace`, when not NULL, is a buffer that holds the
// message IDE_HDC_PAYLOAD_OFFSET bytes in, with room for the padding behind it: a message that
// fits one packet goes out from there. Otherwise the packets are built in `train`.
int SendMessage(void* session, const char* data, uint32_t len, int flag, char* inPlace, HdcPacketBuffer& train)
{
    uint32_t maxSegment = 0;
    int ret = HdcCapacity(&maxSegment);
    if (ret != 0) {
        OXA_LOGE("Hdc Capacity Failed, err: %d", ret);
        return -1;
    }
    drvHdcMsg* msg = nullptr;
    ret = HDC_DRV(drvHdcAllocMsg, session, &msg, 1);
    if (ret != DRV_ERROR_NONE || msg == nullptr) {
        OXA_LOGE("Hdc Alloc Msg, error: %d", ret);
        return -1;
    }
    // As large as the largest packet of this message: a short message needs no segment of half a
    // megabyte.
    size_t packetSize = std::min<size_t>(maxSegment, static_cast<size_t>(len) + IDE_HDC_PACKET_HEAD);
    bool onePacket = packetSize == static_cast<size_t>(len) + IDE_HDC_PACKET_HEAD;
    char* packet = inPlace != nullptr && onePacket ? inPlace : train.Get(packetSize);
    int sent = -1;
    if (packet != nullptr) {
        ClearFirstPadding(packet, packetSize);
        DataSendMsg message = {data, len, maxSegment - IDE_HDC_PACKET_HEAD};
        sent = HdcWritePackage(session, msg, flag, message, packet);
    }
    ret = HDC_DRV(drvHdcFreeMsg, msg);
    if (ret != DRV_ERROR_NONE) {
        OXA_LOGE("Hdc Free Msg, error: %d", ret);
        return -1;
    }
    return sent == 0 ? 0 : -1;
}

}  // namespace

HdcPacketBuffer::~HdcPacketBuffer()
{
    std::free(buf_);
}

char* HdcPacketBuffer::Get(size_t size)
{
    if (size > size_) {
        // Not zeroed: the packets write every byte they send (see ClearFirstPadding).
        auto* grown = static_cast<char*>(std::malloc(size));
        if (grown == nullptr) {
            OXA_LOGE("IdeXmalloc %zu Size failed", size);
            return nullptr;
        }
        std::free(buf_);
        buf_ = grown;
        size_ = size;
    }
    return buf_;
}

HdcOutMsg::HdcOutMsg(uint32_t capacity)
    : buf_(static_cast<char*>(std::malloc(static_cast<size_t>(capacity) + IDE_HDC_PACKET_HEAD))),
      capacity_(buf_ == nullptr ? 0 : capacity)
{
    if (buf_ == nullptr) {
        OXA_LOGE("IdeXmalloc %zu Size failed", static_cast<size_t>(capacity) + IDE_HDC_PACKET_HEAD);
    }
}

HdcOutMsg::~HdcOutMsg()
{
    std::free(buf_);
}

int HdcOutMsg::Write(void* session, uint32_t len, int flag)
{
    if (session == nullptr || buf_ == nullptr || len == 0 || len > capacity_ || len > INT_MAX) {
        OXA_LOGE("Invalid Parameter");
        return -1;
    }
    return SendMessage(session, Msg(), len, flag, buf_, train_);
}

int HdcSessionWrite(void* session, const void* buf, int len, int flag)
{
    if (session == nullptr || buf == nullptr || len <= 0) {
        OXA_LOGE("Invalid Parameter");
        return -1;
    }
    HdcPacketBuffer train;
    return SendMessage(session, static_cast<const char*>(buf), static_cast<uint32_t>(len), flag, nullptr, train);
}

int HdcWrite(void* session, const void* buf, int len)
{
    return WriteArgsValid(session, buf, len) ? HdcSessionWrite(session, buf, len, HDC_FLAG_WAIT) : -1;
}

int HdcWriteNb(void* session, const void* buf, int len)
{
    return WriteArgsValid(session, buf, len) ? HdcSessionWrite(session, buf, len, HDC_FLAG_NOWAIT) : -1;
}

}  // namespace Oxa
