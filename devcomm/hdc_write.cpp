// Writing one message as a train of channel packets.
#include "hdc_api.h"

#include "cbnd/cbnd.h"
#include "hdc_driver.h"
#include "hdc_packet.h"
#include "memory_utils.h"

#include <algorithm>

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
        if (memcpy_s(packet + IDE_HDC_PAYLOAD_OFFSET, chunk + IDE_HDC_PACKET_HEAD - IDE_HDC_PAYLOAD_OFFSET, next,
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

}  // namespace

int HdcSessionWrite(void* session, const void* buf, int len, int flag)
{
    if (session == nullptr || buf == nullptr || len <= 0) {
        OXA_LOGE("Invalid Parameter");
        return -1;
    }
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
    // A packet buffer as large as the largest packet of this message: a short message needs no
    // zeroed segment of half a megabyte.
    uint32_t payloadCapacity = maxSegment - IDE_HDC_PACKET_HEAD;
    size_t packetSize = std::min<size_t>(maxSegment, static_cast<size_t>(len) + IDE_HDC_PACKET_HEAD);
    auto* packet = static_cast<char*>(IdeXmalloc(packetSize));
    if (packet == nullptr) {
        OXA_LOGE("IdeXmalloc %zu Size failed", packetSize);
        (void)HDC_DRV(drvHdcFreeMsg, msg);
        return -1;
    }
    DataSendMsg data = {buf, static_cast<uint32_t>(len), payloadCapacity};
    int sent = HdcWritePackage(session, msg, flag, data, packet);
    IdeXfree(packet);
    ret = HDC_DRV(drvHdcFreeMsg, msg);
    if (ret != DRV_ERROR_NONE) {
        OXA_LOGE("Hdc Free Msg, error: %d", ret);
        return -1;
    }
    return sent == 0 ? 0 : -1;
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
