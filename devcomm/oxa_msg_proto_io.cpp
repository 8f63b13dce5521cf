#include "oxa_msg_proto_io.h"

#include "memory_utils.h"
#include "oxa_comm_opt_manager.h"
#include "oxa_log.h"
#include "zqos/zqos.h"

namespace Oxa {

namespace {
// The registry's answer for a timed wait that expired.
constexpr int READ_WAIT_EXPIRED = 16;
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
    int ret = OxaCommOptManager::Instance().Read(handle, &out.buf, out.len, flag);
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

}  // namespace Oxa
