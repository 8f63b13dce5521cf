#include "oxa_msg_proto_header.h"

#include "oxa_log.h"

namespace Oxa {

void StampMsgHeader(MsgProto& msg)
{
    msg.magic = OXA_PROTO_MAGIC_VALUE;
    msg.version = OXA_PROTO_VERSION;
    msg.reserved = 0;
}

int CheckReceivedMsg(const void* buf, int64_t len, MsgFit fit, const MsgProto** header)
{
    if (buf == nullptr || len < static_cast<int64_t>(MSG_HEADER_LEN)) {
        OXA_LOGE("receive message length(%lld) shorter than its header", static_cast<long long>(len));
        return PROTO_MALFORMED;
    }
    const auto* msg = static_cast<const MsgProto*>(buf);
    // A peer that does not speak this protocol gets no say over lengths or file contents.
    if (msg->magic != OXA_PROTO_MAGIC_VALUE || msg->version != OXA_PROTO_VERSION) {
        OXA_LOGE("receive message magic(0x%x) version(0x%x) exception", msg->magic, msg->version);
        return PROTO_MALFORMED;
    }
    const int64_t framed = static_cast<int64_t>(msg->sliceLen) + MSG_HEADER_LEN;
    if ((fit == MsgFit::Exact && framed != len) || (fit == MsgFit::AtLeast && framed > len)) {
        OXA_LOGE("receive request package(%u) length(%lld) exception", msg->sliceLen, static_cast<long long>(len));
        return PROTO_MALFORMED;
    }
    *header = msg;
    return PROTO_OK;
}

int AcceptFileSlice(FileRecvProgress& progress, const MsgProto& slice, bool& complete)
{
    complete = false;
    if (!progress.started) {
        progress.started = true;
        progress.totalLen = slice.totalLen;
    } else if (slice.totalLen != progress.totalLen) {
        OXA_LOGE("file slice total length(%u) differs from the transfer's(%u)", slice.totalLen, progress.totalLen);
        return PROTO_MALFORMED;
    }
    if (slice.sliceLen > MAX_PROTO_FILE_BUFFER_SIZE) {
        OXA_LOGE("file slice length(%u) above %u", slice.sliceLen, MAX_PROTO_FILE_BUFFER_SIZE);
        return PROTO_MALFORMED;
    }
    // Only an empty file comes as an empty slice: any number of them would hold the receiver for ever.
    if (slice.sliceLen == 0 && slice.totalLen != 0) {
        OXA_LOGE("empty file slice of a transfer of %u bytes", slice.totalLen);
        return PROTO_MALFORMED;
    }
    // A slice must start where the previous one ended, or the file would silently lose or repeat data.
    if (slice.offset != progress.received) {
        OXA_LOGE("file slice offset(%u) where %llu bytes were received", slice.offset,
                 static_cast<unsigned long long>(progress.received));
        return PROTO_MALFORMED;
    }
    const uint64_t after = progress.received + slice.sliceLen;
    if (after > progress.totalLen) {
        OXA_LOGE("file slice ends at %llu beyond the transfer length(%u)", static_cast<unsigned long long>(after),
                 progress.totalLen);
        return PROTO_MALFORMED;
    }
    progress.received = after;
    complete = after == progress.totalLen;
    return PROTO_OK;
}

int InterfaceCode(int code)
{
    if (code == PROTO_MSG_CUT_OFF) {
        return PROTO_MALFORMED;
    }
    return code == PROTO_SESSION_CLOSED ? PROTO_CHANNEL_ERROR : code;
}

bool IsEndMsg(const std::string& reply)
{
    return reply.size() >= HDC_END_MSG_LEN && reply.compare(0, HDC_END_MSG_LEN, HDC_END_MSG) == 0;
}

}  // namespace Oxa
