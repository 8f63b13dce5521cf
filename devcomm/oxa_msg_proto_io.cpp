#include "oxa_msg_proto_io.h"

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
    int ret = CheckReceivedMsg(received.buf, received.len, MsgFit::HeaderOnly, &msg);
    if (ret != PROTO_OK) {
        return ret;
    }
    if (msg->status == MSG_STATUS_FILE_DATA) {
        OXA_LOGE("receive request status(%d) exception", msg->status);
        return PROTO_MALFORMED;
    }
    ret = CheckReceivedMsg(received.buf, received.len, MsgFit::Exact, &msg);
    if (ret != PROTO_OK) {
        return ret;
    }
    out.assign(reinterpret_cast<const char*>(MsgPayload(msg)), msg->sliceLen);
    return PROTO_OK;
}

}  // namespace Oxa
