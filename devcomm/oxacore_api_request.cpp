// One-shot requests by channel service: connect, send one request, optionally collect the replies
// up to the end marker, and close again.

#include <string>

#include "cbnd/cbnd.h"
#include "hdc_api.h"
#include "oxa_log.h"
#include "oxa_msg_proto.h"
#include "oxacore_api.h"
#include "oxacore_api_opt.h"
#include "zqos/zqos.h"

namespace {

// Pause after an empty reply (TIME_ONE_THOUSAND microseconds).
constexpr uint32_t EMPTY_REPLY_PAUSE_MS = 1;
// A device that only ever answers with empty replies is given up on after about as long as the
// poll waits for a silent one (about 10 s), so neither the caller nor the tracer's unload hangs.
constexpr uint32_t MAX_EMPTY_REPLIES = 10000;

CommHandle LocalHandle(void* session)
{
    return CommHandle{COMM_HDC, reinterpret_cast<OptHandle>(session), NR_COMPONENTS, 0, nullptr};
}

int ReadSettingResult(void* session, char* result, uint32_t resultLen)
{
    if (session == nullptr || result == nullptr) {
        return -1;
    }
    uint32_t emptyInRow = 0;
    for (;;) {
        CommHandle handle = LocalHandle(session);
        std::string reply;
        int ret = Oxa::OxaMsgProto::GetStringMsgData(handle, reply);
        if (ret != Oxa::PROTO_OK) {
            return ret;
        }
        if (reply.empty()) {
            if (++emptyInRow >= MAX_EMPTY_REPLIES) {
                OXA_LOGE("device sent %u empty replies in a row without the end message", emptyInRow);
                return Oxa::PROTO_CHANNEL_ERROR;
            }
            (void)zqSleep(EMPTY_REPLY_PAUSE_MS);
            continue;
        }
        emptyInRow = 0;
        if (Oxa::IsEndMsg(reply)) {
            return 0;
        }
        errno_t err = memcpy_s(result, resultLen, reply.data(), reply.size());
        if (err != CBND_EOK) {
            OXA_LOGE("memcpy_s failed, result = %d.", err);
            return -1;
        }
    }
}

int OxaSendMsgToServerByType(drvHdcServiceType service, const tlv_req* req, char* result, uint32_t resultLen)
{
    // A negative length would become a huge unsigned one.
    if (req->len < 0) {
        OXA_LOGE("request value length(%d) is negative", req->len);
        return -1;
    }
    if (Oxa::RegisterCommOpt(COMM_HDC) != 0) {
        return -1;
    }
    void* client = Oxa::HdcClientCreate(service);
    if (client == nullptr) {
        OXA_LOGE("Hdc client create exception");
        return -1;
    }
    void* session = nullptr;
    int ret = Oxa::HdcSessionConnect(0, req->dev_id, client, &session);
    if (ret != 0) {
        OXA_LOGW("Connect to device exception, please make sure device id is valid, device id = %d.", req->dev_id);
        (void)Oxa::HdcClientDestroy(client);
        return ret;
    }
    CommHandle handle = LocalHandle(session);
    ret = Oxa::OxaMsgProto::SendMsgData(handle, req->type, Oxa::MSG_STATUS_DATA, req->value,
                                        static_cast<uint32_t>(req->len));
    if (ret != Oxa::PROTO_OK) {
        OXA_LOGE("Write level info to device failed by hdc, result=%d.", ret);
    } else if (result != nullptr) {
        ret = ReadSettingResult(session, result, resultLen);
    }
    (void)Oxa::HdcSessionDestroy(session);
    (void)Oxa::HdcClientDestroy(client);
    return ret;
}

}  // namespace

int32_t OxaSendMsgAndGetResultByType(drvHdcServiceType service, const tlv_req* req, char* result, uint32_t resultLen)
{
    if (req == nullptr || result == nullptr) {
        return -1;
    }
    return OxaSendMsgToServerByType(service, req, result, resultLen);
}

int32_t OxaSendMsgAndNoResultByType(drvHdcServiceType service, const tlv_req* req)
{
    if (req == nullptr) {
        return -1;
    }
    return OxaSendMsgToServerByType(service, req, nullptr, 0);
}
