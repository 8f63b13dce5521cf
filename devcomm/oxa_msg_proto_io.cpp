/*
 * Sends messages framed as a header plus sliceLen payload bytes, and receives them piece by piece
 * into a bounded sink. RecvMsg picks a wait mode from the flag and hands a BoundedMsg to the
 * channel reader, which feeds it through Take; that fills the header first and passes the
 * remainder to TakePayload. These two refuse bad or surplus bytes as they come, while Check runs
 * after a successful read and catches a message that ended too early. The byte count and refusal
 * flags are not reset, so each receive needs a fresh BoundedMsg.
 */
#include "oxa_msg_proto_io.h"

#include <algorithm>
#include <climits>

#include "cbnd/cbnd.h"
#include "hdc_comm_opt.h"
#include "memory_utils.h"
#include "oxa_comm_opt_manager.h"
#include "oxa_log.h"
#include "zqos/zqos.h"

namespace Oxa {

namespace {

int ReadResult(int ret)
{
    switch (ret) {
        case HDC_READ_TIMEOUT:
            OXA_LOGD("receive message wait expired");
            return PROTO_READ_TIMEOUT;
        case HDC_READ_CUT_OFF:
            return PROTO_MSG_CUT_OFF;
        case HDC_READ_CLOSED:
            OXA_LOGE("receive message failed, session closed");
            return PROTO_SESSION_CLOSED;
        default:
            OXA_LOGE("receive message failed ret(%d)", ret);
            return PROTO_CHANNEL_ERROR;
    }
}

}  // namespace

OsErrorText::OsErrorText()
{
    // Leaves a valid empty string should the lookup write nothing.
    text[0] = '\0';
    zqGetErrorStr(zqGetErrorCode(), text, sizeof(text));
}

int WriteMsg(const CommHandle& handle, const MsgProto& msg)
{
    return OxaCommOptManager::Instance().Write(handle, &msg, static_cast<int>(msg.sliceLen + MSG_HEADER_LEN),
                                               COMM_OPT_BLOCK);
}

int WriteInPlace(const CommHandle& handle, HdcOutMsg& out, uint32_t len)
{
    // Only the channel option writes, so its session is written to directly.
    if (handle.type != COMM_HDC || handle.session == OXA_OPT_INVALID_HANDLE || handle.session == 0) {
        OXA_LOGE("hdc write input invalid");
        return -1;
    }
    return out.Write(reinterpret_cast<void*>(handle.session), len, HDC_FLAG_WAIT);
}

BoundedMsg::BoundedMsg(MsgFit fit, uint32_t limit) : fit_(fit), dest_(nullptr), own_(true), limit_(limit) {}

// A null destination forces the limit to 0, so TakePayload never copies through it; an empty
// message still passes.
BoundedMsg::BoundedMsg(MsgFit fit, char* dest, uint32_t limit)
    : fit_(fit), dest_(dest), own_(false), limit_(dest == nullptr ? 0 : limit)
{
}

bool BoundedMsg::Refuse()
{
    refused_ = true;
    return false;
}

// Pieces may split the header anywhere, so it is gathered across calls and judged once, when its
// last byte arrives.
bool BoundedMsg::Take(const char* bytes, uint32_t len)
{
    if (seen_ < MSG_HEADER_LEN) {
        const auto part = static_cast<uint32_t>(std::min<uint64_t>(len, MSG_HEADER_LEN - seen_));
        (void)memcpy_s(header_ + seen_, sizeof(header_) - seen_, bytes, part);
        seen_ += part;
        bytes += part;
        len -= part;
        const MsgProto* msg = nullptr;
        if (seen_ == MSG_HEADER_LEN && CheckReceivedMsg(header_, MSG_HEADER_LEN, MsgFit::HeaderOnly, &msg) != PROTO_OK) {
            return Refuse();
        }
        // The short-circuit matters: msg is read only after the complete header was accepted
        // above.
        if (seen_ == MSG_HEADER_LEN && fit_ == MsgFit::Exact && msg->status == MSG_STATUS_FILE_DATA) {
            OXA_LOGE("receive request status(%d) exception", msg->status);
            return Refuse();
        }
    }
    // Bytes remain here only when the header is complete, so the subtraction in TakePayload cannot
    // go below zero.
    return len == 0 || TakePayload(bytes, len);
}

bool BoundedMsg::TakePayload(const char* bytes, uint32_t len)
{
    // Payload offset of the first byte of this piece, taken before the count moves on.
    uint64_t at = seen_ - MSG_HEADER_LEN;
    seen_ += len;
    if (fit_ == MsgFit::HeaderOnly) {
        return true;
    }
    const uint32_t sliceLen = Header().sliceLen;
    // With sliceLen 10, limit 4 and a first piece of 6 bytes, 4 are kept; 2 are left at offset 4,
    // still below 10, so the message is overlong. With sliceLen 3 and limit 8, a piece of 5 keeps
    // 3 and leaves 2 beyond the announced end, which only Exact refuses.
    const uint64_t kept = std::min<uint64_t>(sliceLen, limit_);
    if (at < kept) {
        const auto part = static_cast<uint32_t>(std::min<uint64_t>(len, kept - at));
        if (own_) {
            payload_.append(bytes, part);
        } else {
            (void)memcpy_s(dest_ + at, limit_ - at, bytes, part);
        }
        at += part;
        len -= part;
    }
    if (len == 0) {
        return true;
    }
    if (at < sliceLen) {
        OXA_LOGE("receive message payload(%u) above the %u bytes taken, refused", sliceLen, limit_);
        overlong_ = true;
        return Refuse();
    }
    if (fit_ == MsgFit::Exact) {
        OXA_LOGE("receive request package(%u) length(%llu) exception", sliceLen, static_cast<unsigned long long>(seen_));
        return Refuse();
    }
    return true;
}

int BoundedMsg::Check() const
{
    if (seen_ < MSG_HEADER_LEN) {
        OXA_LOGE("receive message length(%llu) shorter than its header", static_cast<unsigned long long>(seen_));
        return PROTO_MALFORMED;
    }
    // Summed in 64 bits, since a sliceLen near the 32-bit maximum would wrap once the header
    // length is added.
    const uint64_t framed = uint64_t{Header().sliceLen} + MSG_HEADER_LEN;
    if ((fit_ == MsgFit::Exact && framed != seen_) || (fit_ == MsgFit::AtLeast && framed > seen_)) {
        OXA_LOGE("receive request package(%u) length(%llu) exception", Header().sliceLen,
                 static_cast<unsigned long long>(seen_));
        return PROTO_MALFORMED;
    }
    return PROTO_OK;
}

int ReadFlagOf(const CommHandle& handle)
{
    // A timeout of 1 equals COMM_OPT_NOBLOCK and so polls too, and COMM_OPT_BLOCK is never
    // returned. The cap keeps a value such as 3000000000 from turning negative as an int.
    return handle.timeout == 0 ? COMM_OPT_NOBLOCK : static_cast<int>(std::min<uint32_t>(handle.timeout, INT_MAX));
}

int RecvMsg(const CommHandle& handle, int flag, const WaitLimit* limit, BoundedMsg& msg)
{
    // Only the channel option reads; the session is read here directly so that a message reaches
    // the caller's limit before anything of it is kept.
    if (handle.type != COMM_HDC || handle.session == 0 || handle.session == OXA_OPT_INVALID_HANDLE) {
        OXA_LOGE("hdc read input invalid");
        return PROTO_CHANNEL_ERROR;
    }
    void* session = reinterpret_cast<void*>(handle.session);
    int ret = 0;
    if (flag == COMM_OPT_NOBLOCK) {
        ret = HdcPollReadInto(session, msg, limit);
    } else if (flag == COMM_OPT_BLOCK) {
        ret = HdcSessionReadInto(session, HDC_FLAG_WAIT, 0, msg, limit);
    } else {
        ret = HdcSessionReadInto(session, HDC_FLAG_WAIT_TIMEOUT, static_cast<uint32_t>(flag), msg, limit);
    }
    if (ret == 0) {
        return msg.Check();
    }
    // The sink's refusal outranks the read's code, so a bad message is reported as malformed and
    // not as a channel failure.
    return msg.Refused() ? PROTO_MALFORMED : ReadResult(ret);
}

}  // namespace Oxa
