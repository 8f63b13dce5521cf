// The device trace client: per device a receive thread that greets the device, opens a long link,
// and writes the device's event messages into event files until the device ends the stream, or it
// was told to stop and the device has gone quiet. Start, stop and exit of one device are
// serialised, so a thread is never joined twice nor left unjoined; other devices go on meanwhile.
#include "utrace/trace_client/trace_client.h"

#include <chrono>

#include "utils/trace_system.h"
#include "utrace/trace_attr.h"
#include "utrace/trace_client/trace_client_msg.h"
#include "utrace/trace_client/trace_thread.h"
#include "utrace/util/trace_log.h"
#include "zqos/zqos.h"

namespace {

constexpr int32_t kHostZcpuDevId = 64;
constexpr int32_t kLinkTimeoutExtraMs = 1000;
constexpr uint32_t kRetryPauseMs = 10;
constexpr int32_t kQuietReceives = 3;

enum class Received { kEvent, kEnd, kInvalid, kNothing };

Received Classify(TraceRecvResult ret, const char* data, uint32_t len)
{
    if (ret != TraceRecvResult::kMessage || len == 0) {
        return Received::kNothing;
    }
    if (VtraceClientIsEventMsg(data, len)) {
        return Received::kEvent;
    }
    return VtraceClientIsEndMsg(data, len) ? Received::kEnd : Received::kInvalid;
}

}  // namespace

void VtraceClientRecvAndWrite(int32_t devId, int32_t timeout, void** handle)
{
    char* buffer = static_cast<char*>(TraceMalloc(TRACE_RECV_BUF_LEN));
    if (buffer == nullptr) {
        TRACE_LOGE("malloc buffer failed, devId=%d.", devId);
        return;
    }
    int32_t fd = -1;
    const TraceDirInfo* dir = nullptr;
    const int32_t recvWait = timeout / 3;
    int32_t quiet = 0;
    // At unload a device that keeps sending gets a few receive waits more, then is no longer read.
    bool draining = false;
    std::chrono::steady_clock::time_point drainEnd;
    while (quiet < kQuietReceives) {
        if (draining && std::chrono::steady_clock::now() >= drainEnd) {
            TRACE_RUN_LOGI("device still sending at unload, stop reading it, devId=%d.", devId);
            break;
        }
        if (!VtraceClientIsHandleValid(*handle)) {
            VtraceClientReleaseHandle(handle);
            if (VtraceThreadGetStatus(devId) == TRACE_THREAD_STOPPING) {
                break;
            }
            if (VtraceClientCreateLongLink(devId, timeout, handle) != TRACE_SUCCESS) {
                (void)zqSleep(kRetryPauseMs);
            }
            continue;
        }
        char* data = buffer;
        uint32_t len = TRACE_RECV_BUF_LEN;
        // While draining, a message that has started gets no longer than the drain either.
        TraceRecvResult ret = VtraceClientRecvLink(*handle, &data, &len, recvWait,
                                                   draining ? drainEnd : std::chrono::steady_clock::time_point::max());
        if (VtraceThreadGetStatus(devId) == TRACE_THREAD_STOPPING) {
            ++quiet;
        }
        if (!draining && VtraceThreadIsUnloading(devId)) {
            draining = true;
            drainEnd = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(static_cast<int64_t>(kQuietReceives) * recvWait);
        }
        if (ret == TraceRecvResult::kBroken) {
            // A session the device or the channel closed yields nothing more: open a new link.
            TRACE_LOGW("long link broken, devId=%d.", devId);
            VtraceClientReleaseHandle(handle);
            continue;
        }
        switch (Classify(ret, data, len)) {
            case Received::kEvent:
                quiet = 0;
                VtraceClientWriteDeviceEventLog(devId, data, len, &fd, &dir);
                break;
            case Received::kEnd:
                TRACE_RUN_LOGI("recv end msg, devId=%d.", devId);
                quiet = kQuietReceives;
                break;
            case Received::kInvalid:
                TRACE_LOGE("message is invalid, devId=%d.", devId);
                break;
            case Received::kNothing:
                (void)zqSleep(kRetryPauseMs);
                break;
        }
    }
    VtraceClientCloseEventLog(&fd, &dir);
    TraceFree(buffer);
}

void* VtraceClientRecvThread(void* args)
{
    if (args == nullptr) {
        TRACE_LOGE("args is null.");
        return nullptr;
    }
    const int32_t devId = static_cast<const TraceThreadArgs*>(args)->devId;
    // A stop or the unload ends a hello that the device keeps answering without its end.
    if (VtraceClientSendHelloUntil(devId, VtraceThreadStopFlag(devId)) != TRACE_SUCCESS) {
        TRACE_LOGW("send hello failed, devId=%d.", devId);
    } else {
        const int32_t timeout = TraceGetTimeout();
        void* handle = nullptr;
        if (VtraceClientCreateLongLink(devId, timeout, &handle) != TRACE_SUCCESS) {
            TRACE_LOGE("create long link failed, devId=%d.", devId);
        } else {
            VtraceClientRecvAndWrite(devId, timeout + kLinkTimeoutExtraMs, &handle);
            VtraceClientReleaseHandle(&handle);
            TRACE_RUN_LOGI("vtrace recv thread exited, devId=%d.", devId);
        }
    }
    // A thread that ended by itself is replaced by the next start.
    VtraceThreadSetExited(devId);
    return nullptr;
}

TraStatus VtraceClientInit(void)
{
    if (VtraceThreadPoolInit() != TRACE_SUCCESS) {
        TRACE_LOGE("init thread pool failed.");
        return TRACE_FAILURE;
    }
    TRACE_LOGI("vtrace client init success.");
    return TRACE_SUCCESS;
}

void VtraceClientExit(void)
{
    VtraceThreadPoolExit(VtraceClientSendEnd);
    TRACE_LOGI("vtrace client exit.");
}

TraStatus VtraceClientStart(int32_t devId)
{
    if (devId < 0 || devId >= TRACE_MAX_DEV_NUM) {
        TRACE_LOGE("vtrace client start failed, device id [%d] is invalid.", devId);
        return TRACE_INVALID_PARAM;
    }
    if (devId == kHostZcpuDevId) {
        TRACE_RUN_LOGI("devId[%d] is for host zcpu, no need to create a thread.", devId);
        return TRACE_SUCCESS;
    }
    VtraceThreadDevGuard device(devId);
    if (VtraceThreadSingleTask(devId)) {
        TRACE_LOGI("thread has been started, devId=%d.", devId);
        return TRACE_SUCCESS;
    }
    // A stopping thread, or one that ended by itself, is joined before its device gets a new one.
    VtraceThreadJoinTask(devId);
    TraceThreadArgs args = {devId};
    TraStatus ret = VtraceThreadCreate(devId, &args, VtraceClientRecvThread);
    if (ret != TRACE_SUCCESS) {
        TRACE_LOGE("create thread failed, devId=%d, ret=%d.", devId, ret);
        return TRACE_FAILURE;
    }
    TRACE_LOGI("start to recv device[%d] trace log.", devId);
    return TRACE_SUCCESS;
}

void VtraceClientStop(int32_t devId)
{
    if (devId < 0 || devId >= TRACE_MAX_DEV_NUM) {
        TRACE_LOGE("stop report failed, device id is invalid, devId=%d.", devId);
        return;
    }
    if (devId == kHostZcpuDevId) {
        TRACE_LOGI("it's for host zcpu, devId=%d.", devId);
        return;
    }
    VtraceThreadDevGuard device(devId);
    VtraceThreadRelease(devId, VtraceClientSendEnd, false);
    TRACE_LOGI("stop to recv device[%d] trace log.", devId);
}
