#include "oxa_msg_proto.h"

#include <climits>

#include "cbnd/cbnd.h"
#include "memory_utils.h"
#include "oxa_comm_opt_manager.h"
#include "oxa_log.h"
#include "oxa_msg_proto_io.h"

namespace Oxa {

void MsgProtoFree::operator()(MsgProto* msg) const
{
    // The block comes from IdeXmalloc, so the default delete of unique_ptr would not match it.
    IdeXfree(msg);
}

MsgProtoPtr OxaMsgProto::CreateMsgByType(MsgType type, const void* data, uint32_t len)
{
    if (len > MAX_MSG_PAYLOAD_LEN || (type != MSG_TYPE_DATA && type != MSG_TYPE_CTRL)) {
        return nullptr;
    }
    MsgProtoPtr msg(static_cast<MsgProto*>(IdeXmalloc(static_cast<size_t>(len) + MSG_HEADER_LEN)));
    if (msg == nullptr) {
        OXA_LOGE("malloc memory failed");
        return nullptr;
    }
    if (data != nullptr && len > 0) {
        errno_t err = memcpy_s(MsgPayload(msg.get()), len, data, len);
        if (err != CBND_EOK) {
            OXA_LOGE("create msg mem copy failed");
            return nullptr;
        }
    }
    // status, reqType, devId and offset keep the allocation's zeros here; CreateMsgPacket and
    // SendMsgData fill in the first three afterwards.
    msg->msgType = type;
    msg->sliceLen = len;
    msg->totalLen = len;
    OXA_LOGI("oxa_msg_proto CreateMsgByType length is %u", len);
    StampMsgHeader(*msg);
    return msg;
}

MsgProtoPtr OxaMsgProto::CreateDataMsg(const void* data, uint32_t len)
{
    return CreateMsgByType(MSG_TYPE_DATA, data, len);
}

MsgProtoPtr OxaMsgProto::CreateMsgPacket(cmd_class cmd, uint16_t devId, const void* data, uint32_t len)
{
    MsgProtoPtr msg = CreateDataMsg(data, len);
    if (msg == nullptr) {
        OXA_LOGE("create message failed");
        return nullptr;
    }
    msg->devId = devId;
    msg->reqType = static_cast<uint16_t>(cmd);
    return msg;
}

int OxaMsgProto::CreateCtrlMsg(MsgProto& msg, MsgStatus status)
{
    StampMsgHeader(msg);
    msg.totalLen = 0;
    msg.sliceLen = 0;
    msg.msgType = MSG_TYPE_CTRL;
    msg.status = status;
    return PROTO_OK;
}

int OxaMsgProto::SendMsgData(const CommHandle& handle, cmd_class cmd, MsgStatus status, const void* data,
                             uint32_t len)
{
    // The registry writes an int length; a longer message cannot be framed.
    if (len > static_cast<uint32_t>(INT_MAX) - MSG_HEADER_LEN) {
        // The largest length that passes is 2147483623: with the 24 header bytes it makes exactly
        // INT_MAX.
        OXA_LOGE("create message failed, length %u too long", len);
        return PROTO_NOT_BUILT;
    }
    MsgProtoPtr msg = CreateMsgPacket(cmd, 0, data, len);
    if (msg == nullptr) {
        OXA_LOGE("create message failed");
        return PROTO_NOT_BUILT;
    }
    msg->status = status;
    int ret = WriteMsg(handle, *msg);
    if (ret != 0) {
        OXA_LOGE("send message failed ret(%d), please check server is alive", ret);
        return PROTO_CHANNEL_ERROR;
    }
    return PROTO_OK;
}

int OxaMsgProto::GetStringMsgData(const CommHandle& handle, std::string& out)
{
    BoundedMsg msg(MsgFit::Exact, MAX_MSG_PAYLOAD_LEN);
    int ret = RecvMsg(handle, ReadFlagOf(handle), nullptr, msg);
    if (ret != PROTO_OK) {
        return InterfaceCode(ret);
    }
    out = msg.TakePayload();
    return PROTO_OK;
}

int OxaMsgProto::SendResponse(const CommHandle& handle, uint16_t reqType, uint16_t devId, MsgStatus status)
{
    // Zeroed first because CreateCtrlMsg leaves offset alone, and stack garbage would otherwise go
    // out in it.
    MsgProto msg{};
    CreateCtrlMsg(msg, status);
    msg.reqType = reqType;
    msg.devId = devId;
    int ret = WriteMsg(handle, msg);
    if (ret != 0) {
        OXA_LOGE("send respone failed ret %d, please check peer is alive", ret);
        return PROTO_CHANNEL_ERROR;
    }
    OXA_LOGI("device(%d) cmd(%d) respone success", devId, reqType);
    return PROTO_OK;
}

int OxaMsgProto::RecvResponse(const CommHandle& handle)
{
    // The poll, not a wait without end: a peer that never answers must not hold the sender. An
    // answer is a header: nothing behind it is kept.
    BoundedMsg answer(MsgFit::HeaderOnly, 0);
    int ret = RecvMsg(handle, COMM_OPT_NOBLOCK, nullptr, answer);
    if (ret != PROTO_OK) {
        return ret == PROTO_MALFORMED ? ret : PROTO_CHANNEL_ERROR;
    }
    const MsgProto* msg = &answer.Header();
    if (msg->msgType == MSG_TYPE_CTRL && msg->status == MSG_STATUS_DATA) {
        return PROTO_OK;
    }
    if (msg->msgType == MSG_TYPE_CTRL && msg->status == MSG_STATUS_REFUSED) {
        OXA_LOGE("peer refused the transfer, cmd(%u)", msg->reqType);
        return PROTO_PEER_REFUSED;
    }
    OXA_LOGE("receive response type(%u) status(%u) exception", msg->msgType, msg->status);
    return PROTO_MALFORMED;
}

}  // namespace Oxa
