// Reading one message: the packets of one or more driver receives handed, in arrival order, to
// where the message goes.
#include "hdc_api.h"

#include <algorithm>
#include <climits>

#include "cbnd/cbnd.h"
#include "hdc_driver.h"
#include "hdc_packet.h"
#include "memory_utils.h"
#include "zqos/zqos.h"

namespace Oxa {
namespace {

// Once part of a message is in, a non-blocking read polls this many times, 1 ms apart, for the
// rest: giving up at once would make the rest read as the next message.
constexpr int HDC_REST_POLLS = 2000;
constexpr uint32_t HDC_REST_POLL_PAUSE_MS = 1;
// For the same reason a timed read waits at least this long for each further packet of a started
// message, however short the caller's own wait.
constexpr uint32_t HDC_REST_WAIT_MS = 2000;
// Callers hold lengths in an int.
constexpr uint64_t HDC_MAX_MESSAGE_LEN = INT_MAX;

// No data, a closed session and a timeout get codes of their own, so a caller can tell them from a
// failure, which is -1.
int MapRecvResult(int ret)
{
    switch (ret) {
        case DRV_ERROR_NONE:
            return 0;
        case DRV_ERROR_NO_DATA:
            return HDC_READ_NO_DATA;
        case DRV_ERROR_SOCKET_CLOSE:
            OXA_LOGI("Session is closed.");
            return HDC_READ_CLOSED;
        case DRV_ERROR_WAIT_TIMEOUT:
            return HDC_READ_TIMEOUT;
        default:
            OXA_LOGE("Hdc Receive, error %d", ret);
            return -1;
    }
}

// Hands the payload of buffer `index` of `msg` to `sink`. `total` counts the bytes of the message
// so far.
bool HdcStorePackage(drvHdcMsg* msg, int index, uint64_t& total, HdcMsgSink& sink, IdeLastPacket& last)
{
    char* buffer = nullptr;
    int bufLen = 0;
    int ret = HDC_DRV(drvHdcGetMsgBuffer, msg, index, &buffer, &bufLen);
    if (ret != DRV_ERROR_NONE) {
        OXA_LOGE("Hdc Get Msg Buffer, error %d", ret);
        return false;
    }
    // A slot without bytes is passed over as a success: it adds nothing to `total` and cannot end
    // the message.
    if (buffer == nullptr || bufLen == 0) {
        return true;
    }
    // Turns away negative lengths too, and keeps the unsigned subtraction below from wrapping.
    if (bufLen < static_cast<int>(IDE_HDC_PACKET_HEAD)) {
        OXA_LOGE("packet buffer of %d bytes is shorter than its header", bufLen);
        return false;
    }
    // The head is copied out, so its fields are read without relying on the alignment of `buffer`.
    // Only the 9 bytes before the payload are taken; the rest of `head` stays zero.
    IdeHdcPacket head = {};
    (void)memcpy_s(&head, sizeof(head), buffer, IDE_HDC_PAYLOAD_OFFSET);
    // A buffer of 112 bytes admits a `len` of at most 100: the payload then fills bytes 9 to 108,
    // with 3 bytes of padding behind it.
    if (head.len > static_cast<uint32_t>(bufLen) - IDE_HDC_PACKET_HEAD) {
        OXA_LOGE("packet len %u exceeds its buffer of %d bytes", head.len, bufLen);
        return false;
    }
    if (head.type != IDE_HDC_PACKET_TYPE) {
        OXA_LOGE("packet type 0x%x is not a channel packet", head.type);
        return false;
    }
    // `total` has 64 bits, so the sum cannot wrap before it is compared.
    if (total + head.len > HDC_MAX_MESSAGE_LEN) {
        OXA_LOGE("buf_len : %llu, packet->len: %u", static_cast<unsigned long long>(total), head.len);
        return false;
    }
    // An empty packet skips the sink but may still carry the last mark. HdcJoinedMsg::Take would
    // fail on it, since IdeXmalloc gives NULL for 0 bytes.
    if (head.len > 0 && !sink.Take(buffer + IDE_HDC_PAYLOAD_OFFSET, head.len)) {
        return false;
    }
    total += head.len;
    if (head.isLast == 1) {
        last.last = 1;
    }
    return true;
}

bool ReadArgsValid(const void* session, void* const* buf, const int* len)
{
    if (session == nullptr) {
        OXA_LOGE("session is nullptr");
        return false;
    }
    if (buf == nullptr) {
        OXA_LOGE("recv_buf is nullptr");
        return false;
    }
    if (len == nullptr) {
        OXA_LOGE("recv_len is nullptr");
        return false;
    }
    return true;
}

}  // namespace

HdcJoinedMsg::~HdcJoinedMsg()
{
    Free();
}

void HdcJoinedMsg::Free()
{
    OXA_LOGD("iovec list free");
    for (IoVec& piece : pieces_) {
        IdeXfree(piece.base);
    }
    pieces_.clear();
    total_ = 0;
}

// Copies, since `bytes` lie in the driver message that HdcSessionReadInto uses again for the next
// receive. The copy belongs to `pieces_` once it is pushed, and Free releases it.
bool HdcJoinedMsg::Take(const char* bytes, uint32_t len)
{
    void* piece = IdeXmalloc(len);
    if (piece == nullptr) {
        OXA_LOGE("Ide Xrmalloc Failed");
        return false;
    }
    int copied = memcpy_s(piece, len, bytes, len);
    if (copied != 0) {
        OXA_LOGE("memory copy failed, ret: %d", copied);
        IdeXfree(piece);
        return false;
    }
    pieces_.push_back(IoVec{piece, len});
    total_ += len;
    return true;
}

// Joins the pieces into one block that then belongs to the caller. Every path out releases the
// pieces, so a second call finds none and fails; the outputs are written only on success.
int HdcJoinedMsg::Hand(void** recvBuf, int* recvLen)
{
    if (recvBuf == nullptr) {
        OXA_LOGE("recvBuf is nullptr");
        Free();
        return -1;
    }
    if (recvLen == nullptr) {
        OXA_LOGE("recvLen is nullptr");
        Free();
        return -1;
    }
    auto* joined = static_cast<char*>(IdeXmalloc(total_));
    if (joined == nullptr) {
        Free();
        return -1;
    }
    uint64_t offset = 0;
    // Pieces of 5 and 3 bytes go to offsets 0 and 5, with 8 and then 3 bytes of room left.
    for (const IoVec& piece : pieces_) {
        (void)memcpy_s(joined + offset, total_ - offset, piece.base, piece.len);
        offset += piece.len;
    }
    *recvBuf = joined;
    *recvLen = static_cast<int>(total_);
    Free();
    return 0;
}

// Receives into one driver message again and again until a packet marked last arrives, and frees
// that message on every way out of the loop. After a failure the sink may already hold part of a
// message, which the caller has to drop.
int HdcSessionReadInto(void* session, int flag, uint32_t timeout, HdcMsgSink& sink)
{
    drvHdcMsg* msg = nullptr;
    int ret = HDC_DRV(drvHdcAllocMsg, session, &msg, 1);
    if (ret != DRV_ERROR_NONE || msg == nullptr) {
        OXA_LOGE("Hdc Alloc Msg, error %d", ret);
        return -1;
    }
    uint64_t total = 0;
    IdeLastPacket last = {0};
    bool started = false;
    int restPolls = 0;
    for (;;) {
        int count = 0;
        // With a `timeout` of 100 the receives wait 100 until the message has started and 2000
        // from then on; a `timeout` of 5000 stays 5000 throughout.
        uint32_t wait = started && flag == HDC_FLAG_WAIT_TIMEOUT ? std::max(timeout, HDC_REST_WAIT_MS) : timeout;
        ret = HDC_DRV(halHdcRecv, session, msg, 0, static_cast<uint64_t>(flag), &count, wait);
        if (ret == DRV_ERROR_NO_DATA && started && restPolls < HDC_REST_POLLS) {
            ++restPolls;
            (void)zqSleep(HDC_REST_POLL_PAUSE_MS);
            continue;
        }
        int mapped = MapRecvResult(ret);
        if (mapped != 0) {
            if (started) {
                OXA_LOGE("message cut off after %lu bytes, read result %d", static_cast<unsigned long>(total),
                         mapped);
            }
            (void)HDC_DRV(drvHdcFreeMsg, msg);
            return mapped;
        }
        for (int i = 0; i < count; ++i) {
            if (!HdcStorePackage(msg, i, total, sink, last)) {
                OXA_LOGE("Hdc store package, error");
                OXA_LOGE("Hdc receive package error");
                (void)HDC_DRV(drvHdcFreeMsg, msg);
                return -1;
            }
        }
        // A receive that brings no buffers does not start the message. The poll count begins again
        // after each successful receive, so it limits one silence and not the whole message.
        started = started || count > 0;
        restPolls = 0;
        if (last.last == 1) {
            ret = HDC_DRV(drvHdcFreeMsg, msg);
            if (ret != DRV_ERROR_NONE) {
                OXA_LOGE("Hdc Free Msg, error: %d", ret);
                return -1;
            }
            if (total == 0) {
                OXA_LOGE("received message holds no bytes");
                return -1;
            }
            return 0;
        }
        ret = HDC_DRV(drvHdcReuseMsg, msg);
        if (ret != DRV_ERROR_NONE) {
            OXA_LOGE("Hdc Reuse Msg, error: %d", ret);
            (void)HDC_DRV(drvHdcFreeMsg, msg);
            return -1;
        }
    }
}

int HdcSessionRead(void* session, void** buf, int* len, int flag, uint32_t timeout)
{
    if (!ReadArgsValid(session, buf, len)) {
        return -1;
    }
    // Owns the pieces until Hand joins them; when the read fails, its destructor frees what had
    // arrived, and `buf` and `len` stay as they were.
    HdcJoinedMsg joined;
    int ret = HdcSessionReadInto(session, flag, timeout, joined);
    return ret == 0 ? joined.Hand(buf, len) : ret;
}

int HdcRead(void* session, void** buf, int* len)
{
    return HdcSessionRead(session, buf, len, HDC_FLAG_WAIT, 0);
}

int HdcReadNb(void* session, void** buf, int* len)
{
    return HdcSessionRead(session, buf, len, HDC_FLAG_NOWAIT, 0);
}

// The timeout counts per receive: with 3000, a message that needs three receives may take up to
// about 9 seconds.
int HdcReadTimeout(void* session, uint32_t timeout, void** buf, int* len)
{
    return HdcSessionRead(session, buf, len, HDC_FLAG_WAIT_TIMEOUT, timeout);
}

}  // namespace Oxa
