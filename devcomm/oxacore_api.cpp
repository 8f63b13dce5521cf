// Long links: handles, messages, receiving, file sending and session attributes.

#include "oxacore_api.h"

#include <fcntl.h>

#include <cstring>
#include <string>

#include "cbnd/cbnd.h"
#include "file_utils.h"
#include "hdc_api.h"
#include "memory_utils.h"
#include "oxa_log.h"
#include "oxa_msg_proto.h"
#include "oxa_msg_proto_io.h"
#include "oxacore_api_components.h"
#include "oxacore_api_opt.h"
#include "oxacore_api_request.h"
#include "zqos/zqos.h"

namespace {

// The first message of a long link, without a terminating zero byte.
constexpr char LONG_LINK_DEFAULT[] = "LONG_LINK_DEFAULT";
// sizeof counts the terminator, 18 bytes in all, so 17 are sent.
constexpr uint32_t LONG_LINK_DEFAULT_LEN = sizeof(LONG_LINK_DEFAULT) - 1;
// An empty message received on a long link.
constexpr int RECV_EMPTY_MSG = 2;

void* SessionOf(const CommHandle* handle)
{
    return reinterpret_cast<void*>(handle->session);
}

// Common path of both send calls; it reduces each protocol error to -1. Null data is refused even
// when len is 0.
int SendOnLink(OxaCommHandle handle, cmd_class cmd, const char* data, uint32_t len)
{
    if (handle == nullptr || data == nullptr) {
        return -1;
    }
    if (Oxa::RegisterCommOpt(handle->type) != 0) {
        return -1;
    }
    return Oxa::OxaMsgProto::SendMsgData(*handle, cmd, Oxa::MSG_STATUS_DATA, data, len) == Oxa::PROTO_OK ? 0 : -1;
}

}  // namespace

// Acquires client, session and handle memory in that order; each failure releases what was already
// acquired, the session before the client it was opened on.
OxaCommHandle OxaCreateCommHandle(drvHdcServiceType service, int32_t devId, ComponentType comp)
{
    if (Oxa::RegisterCommOpt(COMM_HDC) != 0) {
        return nullptr;
    }
    void* client = Oxa::HdcClientCreate(service);
    if (client == nullptr) {
        OXA_LOGE("Hdc client create exception");
        return nullptr;
    }
    void* session = nullptr;
    if (Oxa::HdcSessionConnect(0, devId, client, &session) != 0) {
        OXA_LOGW("Connect to device exception, please make sure device id is valid, device id = %d.", devId);
        (void)Oxa::HdcClientDestroy(client);
        return nullptr;
    }
    auto* handle = static_cast<CommHandle*>(Oxa::IdeXmalloc(sizeof(CommHandle)));
    if (handle == nullptr) {
        OXA_LOGE("Malloc handle failed.");
        (void)Oxa::HdcSessionDestroy(session);
        (void)Oxa::HdcClientDestroy(client);
        return nullptr;
    }
    // All fields are filled before the first send, because SendMsgData is given the handle itself.
    handle->type = COMM_HDC;
    handle->session = reinterpret_cast<OptHandle>(session);
    handle->comp = comp;
    handle->timeout = 0;
    handle->client = client;
    // The request class in this message is derived from the component, the same mapping OxaSendMsg
    // uses later.
    int ret = Oxa::OxaMsgProto::SendMsgData(*handle, Oxa::GetReqTypeByComponentType(comp),
                                            Oxa::MSG_STATUS_LONG_LINK, LONG_LINK_DEFAULT, LONG_LINK_DEFAULT_LEN);
    if (ret != Oxa::PROTO_OK) {
        OXA_LOGE("Write default info to device failed by hdc, result=%d.", ret);
        (void)Oxa::HdcSessionDestroy(session);
        (void)Oxa::HdcClientDestroy(client);
        handle->session = 0;
        handle->client = nullptr;
        Oxa::IdeXfree(handle);
        return nullptr;
    }
    return handle;
}

// Looks only at the handle's own fields and does not contact the device, so 0 does not tell
// whether the peer still answers.
int32_t OxaIsCommHandleValid(OxaCommHandle handle)
{
    if (handle == nullptr || handle->session == 0) {
        OXA_LOGE("Invalid input.");
        return -1;
    }
    return 0;
}

// Takes ownership of the handle: the caller's pointer must not be used after this, nor destroyed a
// second time.
void OxaDestroyCommHandle(OxaCommHandle handle)
{
    if (handle == nullptr || handle->session == 0) {
        OXA_LOGE("Can not destory invalid handle.");
        return;
    }
    (void)Oxa::HdcSessionDestroy(SessionOf(handle));
    // The client is optional, as handles made by the layer itself carry none.
    if (handle->client != nullptr) {
        (void)Oxa::HdcClientDestroy(handle->client);
    }
    // Freed last, since session and client are both read from it above.
    Oxa::IdeXfree(handle);
}

int32_t OxaSendMsg(OxaCommHandle handle, const char* data, uint32_t len)
{
    // The component can only be read from a real handle; for null a placeholder class is passed,
    // and SendOnLink returns -1 before using it.
    return SendOnLink(handle, handle == nullptr ? NR_IDE_CMD_CLASS : Oxa::GetReqTypeByComponentType(handle->comp),
                      data, len);
}

int32_t OxaSendMsgByHandle(OxaCommHandle handle, cmd_class cmd, const char* data, uint32_t len)
{
    // The caller's class is used as given and the handle's component is not consulted.
    return SendOnLink(handle, cmd, data, len);
}

// Receives one payload straight into the caller's buffer. With a capacity of 16, a 5-byte payload
// gives 0 and *len 5; a 20-byte one gives -1 and *len 0, though the first 16 bytes of the buffer
// have been overwritten by then.
int32_t Oxa::RecvMsgUntil(OxaCommHandle handle, char** buf, uint32_t* len, uint32_t timeout, const WaitLimit* limit)
{
    if (len == nullptr) {
        OXA_LOGE("Invalid length.");
        return -1;
    }
    // Saved before *len is cleared, so that every later failure returns with length 0 while the
    // capacity is still known.
    uint32_t capacity = *len;
    *len = 0;
    if (handle == nullptr || buf == nullptr) {
        OXA_LOGE("Invalid input.");
        return -1;
    }
    // Must be set before the read, as ReadFlagOf derives the wait mode from the handle.
    handle->timeout = timeout;
    // The capacity is known before the packets come in: a longer message is never assembled.
    BoundedMsg msg(MsgFit::Exact, *buf, capacity);
    int ret = RecvMsg(*handle, ReadFlagOf(*handle), limit, msg);
    // Tested ahead of ret: RecvMsg reports an overlong payload as PROTO_MALFORMED, and only this
    // flag tells lack of room from a malformed message.
    if (msg.Overlong()) {
        OXA_LOGE("memcpy_s failed, result=%d.", *buf == nullptr ? CBND_EINVAL : CBND_ERANGE);
        return -1;
    }
    if (ret != PROTO_OK) {
        return ret;
    }
    // Emptiness gets its own result, with *len left at 0, so a caller must not take every nonzero
    // value for an error.
    if (msg.Header().sliceLen == 0) {
        return RECV_EMPTY_MSG;
    }
    *len = msg.Header().sliceLen;
    return 0;
}

int32_t OxaRecvMsg(OxaCommHandle handle, char** buf, uint32_t* len, uint32_t timeout)
{
    // Passes no WaitLimit, so neither a deadline nor a stop flag can end this wait early.
    return Oxa::InterfaceCode(Oxa::RecvMsgUntil(handle, buf, len, timeout, nullptr));
}

int32_t OxaSendFileByHandle(OxaCommHandle handle, cmd_class cmd, const char* srcPath, const char* dstName,
                            int32_t flag)
{
    if (handle == nullptr || srcPath == nullptr || dstName == nullptr) {
        return -1;
    }
    if (!Oxa::FileUtils::IsFileExist(srcPath)) {
        OXA_LOGE("File %s not exist.", srcPath);
        return -1;
    }
    if (Oxa::RegisterCommOpt(handle->type) != 0) {
        return -1;
    }
    // Opened before the name is sent, so a file that cannot be read costs the device no message.
    int fd = zqOpen2(srcPath, O_RDONLY, 0400);
    if (fd < 0) {
        Oxa::OsErrorText err;
        OXA_LOGE("open send file failed, info : %s, open file is %s", err.text, srcPath);
        return -1;
    }
    // The zero byte travels with the name: "a.bin" goes out as 6 bytes.
    int ret = Oxa::OxaMsgProto::SendMsgData(*handle, cmd, Oxa::MSG_STATUS_DATA, dstName,
                                            static_cast<uint32_t>(strlen(dstName) + 1));
    if (ret != Oxa::PROTO_OK) {
        OXA_LOGE("send file path failed, file path name is %s", srcPath);
        (void)zqClose(fd);
        return -1;
    }
    ret = flag == 0 ? Oxa::OxaMsgProto::SendEventFile(*handle, cmd, 0, fd) : Oxa::OxaMsgProto::SendFile(*handle, cmd, 0, fd);
    // A failed transfer is only logged here and falls through, so the descriptor is closed on both
    // outcomes before ret decides the result.
    if (ret != Oxa::PROTO_OK) {
        OXA_LOGE("read or send file failed, start to send ctrl msg to notice host");
    }
    (void)zqClose(fd);
    return ret == Oxa::PROTO_OK ? 0 : -1;
}

int32_t OxaGetAttrByCommHandle(OxaCommHandle handle, int32_t attr, int32_t* value)
{
    if (handle == nullptr || value == nullptr) {
        OXA_LOGE("Invalid input.");
        return -1;
    }
    // The query's result is returned unchanged, without the 0 or -1 reduction the send calls make.
    return Oxa::IdeGetAttrBySession(SessionOf(handle), attr, value);
}
