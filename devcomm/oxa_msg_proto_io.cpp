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
// The registry's answer for a timed wait that expired.
constexpr int READ_WAIT_EXPIRED = 16;

int ReadResult(int ret, const ReceivedMsg& out)
{
    if (ret == 0 && out.buf != nullptr && out.len > 0) {
        return PROTO_OK;
    }
    if (ret == READ_WAIT_EXPIRED) {
        OXA_LOGD("receive message wait expired");
        return PROTO_READ_TIMEOUT;
    }
    OXA_LOGE("receive message failed ret(%d) len(%d)", ret, out.len);
    return PROTO_CHANNEL_ERROR;
}

// A message read as text: exactly sliceLen payload bytes behind the header, no file data.
int CheckTextMsg(const void* buf, int64_t len, const MsgProto** msg)
{
    int ret = CheckReceivedMsg(buf, len, MsgFit::HeaderOnly, msg);
    if (ret != PROTO_OK) {
        return ret;
    }
    if ((*msg)->status == MSG_STATUS_FILE_DATA) {
        OXA_LOGE("receive request status(%d) exception", (*msg)->status);
        return PROTO_MALFORMED;
    }
    return CheckReceivedMsg(buf, len, MsgFit::Exact, msg);
}

// Keeps the header apart and puts the payload straight into the caller's buffer, once the header
// says that it fits; otherwise only counts what comes.
class PayloadSink : public HdcMsgSink {
public:
    PayloadSink(char* dest, uint32_t capacity) : dest_(dest), capacity_(capacity) {}

    bool Take(const char* bytes, uint32_t len) override
    {
        if (seen_ < MSG_HEADER_LEN) {
            uint32_t part = std::min(len, static_cast<uint32_t>(MSG_HEADER_LEN - seen_));
            (void)memcpy_s(header_ + seen_, sizeof(header_) - seen_, bytes, part);
            seen_ += part;
            bytes += part;
            len -= part;
            keep_ = seen_ == MSG_HEADER_LEN && Fits();
        }
        if (len > 0 && keep_) {
            uint64_t at = seen_ - MSG_HEADER_LEN;
            // More than the header announced: the message is refused as malformed at its end.
            keep_ = at + len <= capacity_;
            if (keep_) {
                (void)memcpy_s(dest_ + at, capacity_ - at, bytes, len);
            }
        }
        seen_ += len;
        return true;
    }

    int Result(uint32_t& payloadLen) const
    {
        const MsgProto* msg = nullptr;
        int ret = CheckTextMsg(header_, static_cast<int64_t>(seen_), &msg);
        if (ret == PROTO_OK) {
            payloadLen = msg->sliceLen;
        }
        return ret;
    }

private:
    bool Fits() const
    {
        const auto* msg = reinterpret_cast<const MsgProto*>(header_);
        return dest_ != nullptr && msg->sliceLen <= capacity_ && msg->status != MSG_STATUS_FILE_DATA;
    }

    char* dest_;
    uint32_t capacity_;
    alignas(MsgProto) unsigned char header_[MSG_HEADER_LEN] = {};
    uint64_t seen_ = 0;
    bool keep_ = false;
};
}  // namespace

OsErrorText::OsErrorText()
{
    text[0] = '\0';
    zqGetErrorStr(zqGetErrorCode(), text, sizeof(text));
}

ReceivedMsg::~ReceivedMsg()
{
    IdeXfree(buf);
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

int ReadMsg(const CommHandle& handle, int flag, ReceivedMsg& out)
{
    return ReadResult(OxaCommOptManager::Instance().Read(handle, &out.buf, out.len, flag), out);
}

int PollMsgWithin(void* session, const WaitLimit& limit, ReceivedMsg& out)
{
    return ReadResult(HdcPollRead(session, &out.buf, &out.len, &limit), out);
}

int TakeStringMsg(const ReceivedMsg& received, std::string& out)
{
    const MsgProto* msg = nullptr;
    int ret = CheckTextMsg(received.buf, received.len, &msg);
    if (ret != PROTO_OK) {
        return ret;
    }
    out.assign(reinterpret_cast<const char*>(MsgPayload(msg)), msg->sliceLen);
    return PROTO_OK;
}

int RecvPayloadInto(const CommHandle& handle, char* dest, uint32_t capacity, uint32_t& payloadLen)
{
    // Only the channel option reads; the session is read here directly so that the bytes need not
    // be joined into a buffer of their own first.
    if (handle.type != COMM_HDC || handle.session == 0 || handle.session == OXA_OPT_INVALID_HANDLE) {
        OXA_LOGE("hdc read input invalid");
        return PROTO_CHANNEL_ERROR;
    }
    void* session = reinterpret_cast<void*>(handle.session);
    PayloadSink sink(dest, capacity);
    int ret = handle.timeout <= COMM_OPT_NOBLOCK
                  ? HdcPollReadInto(session, sink, nullptr)
                  : HdcSessionReadInto(session, HDC_FLAG_WAIT_TIMEOUT, std::min<uint32_t>(handle.timeout, INT_MAX), sink);
    if (ret != 0) {
        ReceivedMsg none;
        return ReadResult(ret, none);
    }
    return sink.Result(payloadLen);
}

}  // namespace Oxa
