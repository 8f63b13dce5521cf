// One-shot requests by channel service: connect, send one request, optionally collect the replies
// up to the end marker, and close again.

#include "oxacore_api_request.h"

#include <algorithm>
#include <string>

#include "cbnd/cbnd.h"
#include "hdc_api.h"
#include "hdc_comm_opt.h"
#include "oxa_log.h"
#include "oxa_msg_proto.h"
#include "oxa_msg_proto_io.h"
#include "oxacore_api.h"
#include "oxacore_api_opt.h"
#include "zqos/zqos.h"

namespace {

// Pause after an empty reply (TIME_ONE_THOUSAND microseconds).
constexpr uint32_t EMPTY_REPLY_PAUSE_MS = 1;

// Wraps a session for the message functions without taking it over: the handle is a plain value
// that closes nothing, so the caller still destroys the session and its client.
CommHandle LocalHandle(void* session)
{
    return CommHandle{COMM_HDC, reinterpret_cast<OptHandle>(session), NR_COMPONENTS, 0, nullptr};
}

// Shared by both places that notice the limit. The caller gets the same code as for a broken
// channel; only the log tells the two apart.
int GiveUpExchange()
{
    OXA_LOGE("device did not end the request within %u ms, or the caller stopped it", Oxa::HDC_POLL_SPAN_MS);
    return Oxa::PROTO_CHANNEL_ERROR;
}

// The whole exchange gets as long as the poll waits for a silent device: a device that keeps
// replying without the end message must not hold the caller (or the tracer's unload) for ever. A
// reply is kept only up to the caller's buffer, or the end marker when that is longer.
int ReadSettingResult(void* session, char* result, uint32_t resultLen, const Oxa::WaitLimit& limit)
{
    if (session == nullptr || result == nullptr) {
        return -1;
    }
    const CommHandle handle = LocalHandle(session);
    const auto keep = static_cast<uint32_t>(std::max<size_t>(resultLen, Oxa::HDC_END_MSG_LEN));
    for (;;) {
        if (limit.Reached()) {
            return GiveUpExchange();
        }
        Oxa::BoundedMsg reply(Oxa::MsgFit::Exact, keep);
        int ret = Oxa::RecvMsg(handle, COMM_OPT_NOBLOCK, &limit, reply);
        if (ret != Oxa::PROTO_OK && limit.Reached()) {
            return GiveUpExchange();
        }
        // A reply that begins with the end marker ends the exchange, however long it is.
        if ((ret == Oxa::PROTO_OK || reply.Overlong()) && Oxa::IsEndMsg(reply.Payload())) {
            return 0;
        }
        if (reply.Overlong()) {
            OXA_LOGE("memcpy_s failed, result = %d.", CBND_ERANGE);
            return -1;
        }
        if (ret != Oxa::PROTO_OK) {
            return Oxa::InterfaceCode(ret);
        }
        if (reply.Payload().empty()) {
            (void)zqSleep(EMPTY_REPLY_PAUSE_MS);
            continue;
        }
        errno_t err = memcpy_s(result, resultLen, reply.Payload().data(), reply.Payload().size());
        if (err != CBND_EOK) {
            OXA_LOGE("memcpy_s failed, result = %d.", err);
            return -1;
        }
    }
}

int OxaSendMsgToServerByType(drvHdcServiceType service, const tlv_req* req, char* result, uint32_t resultLen,
                             const std::atomic<bool>* stop)
{
    // The clock starts before connecting, so time spent on connecting and sending is taken from
    // the time left for replies. Only the reading loop looks at the limit.
    const Oxa::WaitLimit limit{std::chrono::steady_clock::now() + std::chrono::milliseconds(Oxa::HDC_POLL_SPAN_MS),
                               stop};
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
    // A failed write skips the replies but still reaches the cleanup below, so session and client
    // are released on both paths.
    if (ret != Oxa::PROTO_OK) {
        OXA_LOGE("Write level info to device failed by hdc, result=%d.", ret);
    } else if (result != nullptr) {
        ret = ReadSettingResult(session, result, resultLen, limit);
    }
    (void)Oxa::HdcSessionDestroy(session);
    (void)Oxa::HdcClientDestroy(client);
    return ret;
}

}  // namespace

// The flag behind `stop` is only borrowed and must outlive the call; NULL leaves the deadline
// alone to end it.
int32_t Oxa::SendMsgAndGetResultUntil(drvHdcServiceType service, const tlv_req* req, char* result,
                                      uint32_t resultLen, const std::atomic<bool>* stop)
{
    if (req == nullptr || result == nullptr) {
        return -1;
    }
    return OxaSendMsgToServerByType(service, req, result, resultLen, stop);
}

int32_t OxaSendMsgAndGetResultByType(drvHdcServiceType service, const tlv_req* req, char* result, uint32_t resultLen)
{
    return Oxa::SendMsgAndGetResultUntil(service, req, result, resultLen, nullptr);
}

int32_t OxaSendMsgAndNoResultByType(drvHdcServiceType service, const tlv_req* req)
{
    if (req == nullptr) {
        return -1;
    }
    // The NULL result skips the reading step, so 0 means that the request was written, not that
    // the device has acted on it.
    return OxaSendMsgToServerByType(service, req, nullptr, 0, nullptr);
}
