#include "utrace/trace_client/trace_client_msg.h"

#include <string.h>

#include "cbnd/cbnd.h"
#include "oxacore_api.h"
#include "oxa_msg_proto_header.h"
#include "oxacore_api_request.h"
#include "utils/trace_system.h"
#include "utrace/util/trace_log.h"

namespace {

constexpr uint32_t kPacketHeadLen = sizeof(TlvReqT);
// Head and value must stay within the largest int32.
constexpr uint32_t kMaxValueLen = 0x7FFFFFF3U;
constexpr uint32_t kTraceComponent = COMPONENT_TRACE;
constexpr drvHdcServiceType kTraceService = HDC_SERVICE_TYPE_BBOX;

// A message's packet handed to `send`, freed on every path; -1 when it cannot be made.
template <typename Msg, typename Send>
TraStatus SendInPacket(int32_t devId, const Msg& msg, const char* what, Send send)
{
    // The packet is borrowed by `send` for the length of the call only, so `send` must not keep
    // the pointer. When creation fails there is nothing to free, as the pointer is set only on
    // success.
    void* packet = nullptr;
    uint32_t packetLen = 0;
    TraStatus ret = VtraceClientCreatePacket(devId, reinterpret_cast<const char*>(&msg), sizeof(msg), &packet,
                                             &packetLen);
    if (ret != TRACE_SUCCESS) {
        TRACE_LOGE("create [%s] msg failed, ret=%d", what, ret);
        return TRACE_FAILURE;
    }
    ret = send(static_cast<const TlvReqT*>(packet));
    TraceFree(packet);
    return ret;
}

// The reply lands in a temporary buffer first, so `result` is untouched when sending fails. The
// copy takes the smaller of the two sizes: a `resultLen` of 48 copies 48 bytes, one of 2048 copies
// 1024.
TraStatus SendMsgWithReply(const TlvReqT* req, char* result, uint32_t resultLen, const std::atomic<bool>* stop)
{
    char* reply = static_cast<char*>(TraceMalloc(TRACE_REPLY_LEN));
    if (reply == nullptr) {
        TraceErrText err = TraceGetErrText();
        TRACE_LOGE("malloc failed, strerr=%s.", err.text);
        return TRACE_FAILURE;
    }
    TRACE_LOGI("send msg by oxa[begin], resultLen=%u.", resultLen);
    int32_t ret = Oxa::SendMsgAndGetResultUntil(kTraceService, req, reply, TRACE_REPLY_LEN, stop);
    TRACE_LOGI("send msg by oxa[finish], ret=%d.", ret);
    TraStatus status = TRACE_SUCCESS;
    if (ret != 0) {
        TRACE_LOGW("receive server message failed, ret=%d.", ret);
        status = TRACE_FAILURE;
    } else if ((ret = memcpy_s(result, resultLen, reply, resultLen < TRACE_REPLY_LEN ? resultLen : TRACE_REPLY_LEN)) !=
               0) {
        TRACE_LOGE("memcpy failed, ret=%d.", ret);
        status = TRACE_FAILURE;
    }
    TraceFree(reply);
    return status;
}

// Text of at most `max` characters, cut at its first zero, with a terminator.
void CopyBoundedText(char* dst, const char* src, size_t max)
{
    // `dst` needs room for `max` + 1 characters. A 32-character name with no zero gives len 32 and
    // puts the terminator at dst[32]. The bound is tested before the character is read, so
    // src[max] is never touched.
    size_t len = 0;
    while (len < max && src[len] != '\0') {
        ++len;
    }
    memcpy(dst, src, len);
    dst[len] = '\0';
}

}  // namespace

// On success the caller owns `*buf` and frees it with TraceFree; on failure neither output is
// written. `value` must not be NULL even when `valueLen` is 0.
TraStatus VtraceClientCreatePacket(int32_t devId, const char* value, uint32_t valueLen, void** buf, uint32_t* bufLen)
{
    if (value == nullptr || buf == nullptr || bufLen == nullptr) {
        TRACE_LOGE("input invalid parameter");
        return TRACE_FAILURE;
    }
    // Checked before any arithmetic, so the narrowing of `valueLen` to int32_t below cannot turn
    // negative.
    if (valueLen >= kMaxValueLen) {
        TRACE_LOGE("bigger than INT32_MAX, value_len: %u, tlv_len: %lu", valueLen,
                   static_cast<unsigned long>(kPacketHeadLen));
        return TRACE_FAILURE;
    }
    // The extra byte backs the valueLen + 1 destination size given to memcpy_s and is not counted
    // in `*bufLen`. A 48-byte hello allocates the head plus 49 bytes and reports the head plus 48.
    TlvReqT* req = static_cast<TlvReqT*>(TraceMalloc(static_cast<size_t>(valueLen) + kPacketHeadLen + 1));
    if (req == nullptr) {
        TRACE_LOGE("malloc memory failed");
        return TRACE_FAILURE;
    }
    req->type = IDE_TRACE_REQ;
    req->dev_id = devId;
    // Counts the value alone, without the head.
    req->len = static_cast<int32_t>(valueLen);
    if (valueLen > 0) {
        int32_t ret = memcpy_s(req->value, static_cast<size_t>(valueLen) + 1, value, valueLen);
        if (ret != 0) {
            TRACE_LOGE("memory copy failed, err: %d", ret);
            TraceFree(req);
            return TRACE_FAILURE;
        }
    }
    *buf = req;
    *bufLen = valueLen + kPacketHeadLen;
    return TRACE_SUCCESS;
}

TraceHelloMsg VtraceClientHelloMsg()
{
    // Zeroing first keeps the reserved bytes and the feature flag at 0 on the wire.
    TraceHelloMsg hello = {};
    hello.msgType = TRACE_MSG_HELLO;
    hello.magic = TRACE_HELLO_MAGIC;
    hello.version = TRACE_HELLO_VERSION;
    return hello;
}

TraStatus VtraceClientCheckHelloMsg(const TraceHelloMsg* msg, uint32_t len)
{
    // The length is tested before any field is read. A longer buffer is accepted, but the version
    // must match exactly.
    if (msg == nullptr || len < sizeof(TraceHelloMsg)) {
        TRACE_LOGE("check hello msg failed, len=%u, size=%u.", len, static_cast<uint32_t>(sizeof(TraceHelloMsg)));
        return TRACE_FAILURE;
    }
    if (msg->msgType == TRACE_MSG_HELLO && msg->magic == TRACE_HELLO_MAGIC && msg->version == TRACE_HELLO_VERSION) {
        TRACE_LOGI("msgType=%d, magic=%d, version=%d.", msg->msgType, msg->magic, msg->version);
        return TRACE_SUCCESS;
    }
    TRACE_LOGE("msgType=%d, magic=%d, version=%d.", msg->msgType, msg->magic, msg->version);
    return TRACE_FAILURE;
}

TraStatus VtraceClientSendHello(int32_t devId)
{
    return VtraceClientSendHelloUntil(devId, nullptr);
}

TraStatus VtraceClientSendHelloUntil(int32_t devId, const std::atomic<bool>* stop)
{
    TRACE_LOGI("send [hello] msg.");
    const TraceHelloMsg hello = VtraceClientHelloMsg();
    // An array of the struct gives a reply buffer that is aligned for reading as a hello. 1024 /
    // 48 is 21, plus one makes 22 elements or 1056 bytes, enough for the 1024 that may be copied
    // in.
    TraceHelloMsg reply[TRACE_REPLY_LEN / sizeof(TraceHelloMsg) + 1] = {};
    TraStatus ret = SendInPacket(devId, hello, "hello", [&reply, stop](const TlvReqT* req) {
        TraStatus sent = SendMsgWithReply(req, reinterpret_cast<char*>(reply), TRACE_REPLY_LEN, stop);
        if (sent != TRACE_SUCCESS) {
            TRACE_LOGW("send [hello] msg failed, ret=%d", sent);
            return TRACE_FAILURE;
        }
        TraStatus checked = VtraceClientCheckHelloMsg(reply, TRACE_REPLY_LEN);
        if (checked != TRACE_SUCCESS) {
            TRACE_LOGE("check [hello] msg failed, ret=%d", checked);
            return TRACE_FAILURE;
        }
        return TRACE_SUCCESS;
    });
    if (ret == TRACE_SUCCESS) {
        TRACE_LOGI("send [hello] msg success.");
    }
    return ret;
}

TraStatus VtraceClientSendEnd(int32_t devId)
{
    TRACE_LOGI("send [end] msg.");
    TraceEndMsg end = {};
    end.msgType = TRACE_MSG_END;
    TraStatus ret = SendInPacket(devId, end, "end", [](const TlvReqT* req) {
        // No answer is awaited, so success means only that the send call returned 0.
        int32_t sent = OxaSendMsgAndNoResultByType(kTraceService, req);
        if (sent != 0) {
            TRACE_LOGW("send [end] message failed, ret=%d.", sent);
            return TRACE_FAILURE;
        }
        return TRACE_SUCCESS;
    });
    if (ret == TRACE_SUCCESS) {
        TRACE_LOGI("send [end] msg success.");
    }
    return ret;
}

// `*handle` is written only once the start message has been sent; on each failure the link is
// destroyed here and the caller's handle keeps its old value.
TraStatus VtraceClientCreateLongLink(int32_t devId, int32_t timeout, void** handle)
{
    OxaCommHandle link = OxaCreateCommHandle(kTraceService, devId, static_cast<ComponentType>(kTraceComponent));
    // Zero means valid here, the opposite of a boolean.
    int32_t valid = OxaIsCommHandleValid(link);
    if (valid != 0) {
        TRACE_LOGE("oxa create handle failed, ret=%d", valid);
        OxaDestroyCommHandle(link);
        return TRACE_FAILURE;
    }
    TRACE_LOGI("send [start] msg.");
    TraceStartMsg start = {};
    start.msgType = TRACE_MSG_START;
    start.timeout = timeout;
    // The start struct goes onto the link as it is, without the head that the one-shot packets
    // carry.
    int32_t ret = OxaSendMsg(link, reinterpret_cast<const char*>(&start), sizeof(start));
    if (ret != 0) {
        OxaDestroyCommHandle(link);
        TRACE_LOGE("send [start] messages failed, ret=%d", ret);
        return TRACE_FAILURE;
    }
    *handle = link;
    TRACE_LOGI("send [start] msg success.");
    return TRACE_SUCCESS;
}

bool VtraceClientIsHandleValid(void* handle)
{
    return handle != nullptr && OxaIsCommHandleValid(static_cast<OxaCommHandle>(handle)) == 0;
}

TraceRecvResult VtraceClientRecvLink(void* handle, char** data, uint32_t* len, int32_t timeout,
                                     std::chrono::steady_clock::time_point until)
{
    const Oxa::WaitLimit limit{until, nullptr};
    const bool bounded = until != std::chrono::steady_clock::time_point::max();
    int32_t ret = Oxa::RecvMsgUntil(static_cast<OxaCommHandle>(handle), data, len, static_cast<uint32_t>(timeout),
                                    bounded ? &limit : nullptr);
    if (ret == 0) {
        return TraceRecvResult::kMessage;
    }
    // Only a closed session ends the link: a bad packet or a failed receive loses one message at
    // most, and what the device queued behind it still comes on this link.
    return ret == Oxa::PROTO_SESSION_CLOSED ? TraceRecvResult::kBroken : TraceRecvResult::kNothing;
}

TraStatus VtraceClientRecv(void* handle, char** data, uint32_t* len, int32_t timeout)
{
    return VtraceClientRecvLink(handle, data, len, timeout, std::chrono::steady_clock::time_point::max()) ==
                   TraceRecvResult::kMessage
               ? TRACE_SUCCESS
               : TRACE_FAILURE;
}

// Clearing the caller's pointer makes a second release do nothing and makes
// VtraceClientIsHandleValid return false.
void VtraceClientReleaseHandle(void** handle)
{
    if (handle == nullptr || *handle == nullptr) {
        return;
    }
    OxaDestroyCommHandle(static_cast<OxaCommHandle>(*handle));
    *handle = nullptr;
}

bool VtraceClientIsEventMsg(const char* data, uint32_t len)
{
    // Requires the whole 116-byte head, so a message that passes can be parsed. The cast keeps the
    // type byte unsigned where char is signed.
    return data != nullptr && len >= TRACE_EVENT_HEAD_LEN && static_cast<uint8_t>(data[0]) == TRACE_MSG_EVENT;
}

bool VtraceClientIsEndMsg(const char* data, uint32_t len)
{
    // All 32 bytes must be present: a shorter message is not taken as an end even if its type byte
    // matches.
    return data != nullptr && len >= sizeof(TraceEndMsg) && static_cast<uint8_t>(data[0]) == TRACE_MSG_END;
}

// The type byte is not checked here. `info->buf` points into `data` rather than at a copy, so
// `data` must stay unchanged while `info` is in use.
TraStatus VtraceClientParseEventMsg(const char* data, uint32_t len, TraceMsgInfo* info)
{
    if (data == nullptr || info == nullptr || len < TRACE_EVENT_HEAD_LEN) {
        return TRACE_FAILURE;
    }
    // Copied to a local because `data` need not be aligned for the head's integer fields.
    TraceEventMsgHead head;
    memcpy(&head, data, sizeof(head));
    CopyBoundedText(info->eventName, head.eventName, TRACE_EVENT_NAME_LEN);
    CopyBoundedText(info->eventTime, head.eventTime, TRACE_EVENT_TIME_LEN);
    info->devPid = head.pid;
    // Either value marks a last piece, on which VtraceClientWriteEventLog closes the file; with
    // other values the file stays open for the next message.
    info->endFlag = head.seqFlag == 2 || head.seqFlag == 3;
    info->buf = data + TRACE_EVENT_HEAD_LEN;
    // Cannot wrap, as `len` was checked to be at least 116. With `len` 216, 100 bytes arrived: a
    // claimed length of 500 is cut to 100, while one of 60 stays 60 and the other 40 bytes are
    // ignored.
    const uint32_t arrived = len - TRACE_EVENT_HEAD_LEN;
    info->bufLen = head.bufLen;
    if (head.bufLen > arrived) {
        // The device's length is not trusted beyond what it sent.
        TRACE_LOGW("event data length %u is more than the %u bytes that arrived, cut to them.", head.bufLen, arrived);
        info->bufLen = arrived;
    }
    return TRACE_SUCCESS;
}
