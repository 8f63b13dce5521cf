// Event files of the device trace client: the data of consecutive event messages goes into one file,
// from the first message after a last piece up to the next last piece, in a directory made for it.
// An event whose piece cannot be written whole (a full disk) keeps the whole pieces before it, or
// no file, and says so once; the rest of its pieces are passed over.
#include <errno.h>
#include <stddef.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cbnd/cbnd.h"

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

// Appends the message's data to the open file whole. When it does not land whole, the file is cut
// back to where this piece began, removed when nothing is left in it, and closed; *fd becomes
// TRACE_EVENT_FD_LOST.
void WritePiece(int32_t devId, const TraceMsgInfo& info, int32_t* fd, const TraceDirInfo* dir)
{
    if (info.bufLen == 0) {
        return;
    }
    struct stat st {};
    const bool sized = fstat(*fd, &st) == 0;
    errno = 0;
    if (sized && TraceRecorderWrite(*fd, info.buf, info.bufLen) == TRACE_SUCCESS) {
        return;
    }
    // errno 0: a short write, the file system filled up meanwhile.
    const TraceErrText err = TraceGetErrText();
    if (sized && ftruncate(*fd, st.st_size) != 0) {
        TraceErrText cut = TraceGetErrText();
        TRACE_LOGE("cut event file back failed, devId=%d, event name=%s, strerr=%s.", devId, info.eventName, cut.text);
    }
    const bool removed = sized && st.st_size == 0 && TraceRecorderRemoveEventFile(dir, *fd) == TRACE_SUCCESS;
    TraceClose(fd);
    *fd = TRACE_EVENT_FD_LOST;
    TRACE_LOGE("event not written whole, the rest of it is dropped, devId=%d, event name=%s, %s, errno=%d, "
               "strerr=%s.",
               devId, info.eventName, removed ? "its file is removed" : "its file ends on its last whole piece",
               err.code, err.text);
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
    // Without the receive loop's device id, the device is named as its message names itself.
    int32_t devId = -1;
    if (data != nullptr && len >= sizeof(TraceEventMsgHead)) {
        (void)memcpy_s(&devId, sizeof(devId), data + offsetof(TraceEventMsgHead, devId), sizeof(devId));
    }
    VtraceClientWriteDeviceEventLog(devId, data, len, fd, dir);
}

void VtraceClientWriteDeviceEventLog(int32_t devId, const char* data, uint32_t len, int32_t* fd,
                                     const TraceDirInfo** dir)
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
    if (*fd == TRACE_EVENT_FD_LOST) {
        if (info.endFlag) {
            VtraceClientCloseEventLog(fd, dir);
        }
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
    WritePiece(devId, info, fd, *dir);
    if (info.endFlag) {
        VtraceClientCloseEventLog(fd, dir);
    }
}
