// Event files of the device trace client: the data of consecutive event messages goes into one file,
// from the first message after a last piece up to the next last piece, in a directory made for it.
#include <errno.h>

#include "utils/trace_system.h"
#include "utils/trace_time.h"
#include "utrace/trace_client/trace_client_msg.h"
#include "utrace/util/trace_log.h"

namespace {

// A directory for the event, named after it and held while its file is written; NULL when it
// cannot be made (the message is dropped).
TraceDirInfo* EventDir(const TraceMsgInfo& info)
{
    char timeStr[TRACE_EVENT_TIME_LEN] = {};
    TraStatus ret = TimestampToFileStr(GetRealTime(), timeStr, sizeof(timeStr));
    if (ret != TRACE_SUCCESS) {
        TraceErrText err = TraceGetErrText();
        TRACE_LOGE("get time string failed, ret=%d, strerr=%s.", ret, err.text);
        return nullptr;
    }
    TraceDirInfo* dir = TraceRecorderGetHeldDir(timeStr, sizeof(timeStr), TraceGetPid(), info.eventName);
    if (dir == nullptr) {
        TRACE_LOGE("get dir failed");
    }
    return dir;
}

}  // namespace

void VtraceClientCloseEventLog(int32_t* fd, const TraceDirInfo** dir)
{
    if (*fd >= 0) {
        TraceClose(fd);
    }
    *fd = -1;
    TraceRecorderReleaseDir(*dir);
    *dir = nullptr;
}

void VtraceClientWriteEventLog(const char* data, uint32_t len, int32_t* fd, const TraceDirInfo** dir)
{
    TraceMsgInfo info = {};
    if (VtraceClientParseEventMsg(data, len, &info) != TRACE_SUCCESS) {
        TRACE_LOGE("parse event msg failed, len=%u.", len);
        return;
    }
    // Device texts become path parts only when they are plain names.
    if (!TraceRecorderIsPlainName(info.eventName) || !TraceRecorderIsPlainName(info.eventTime)) {
        TRACE_LOGE("event name or time is not a plain name, event message dropped.");
        return;
    }
    if (*dir == nullptr) {
        *dir = EventDir(info);
        if (*dir == nullptr) {
            return;
        }
    }
    if (*fd < 0) {
        TraceFileInfo file = {info.eventName, info.eventTime, info.devPid};
        if (TraceRecorderGetEventFd(&file, *dir, fd) != TRACE_SUCCESS) {
            TRACE_LOGE("get event fd failed, event name=%s.", info.eventName);
            *fd = -1;
            return;
        }
    }
    (void)TraceRecorderWrite(*fd, info.buf, info.bufLen);
    if (info.endFlag) {
        VtraceClientCloseEventLog(fd, dir);
    }
}
