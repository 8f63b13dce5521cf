// The SIGINT/SIGTERM save of the schedule tracer: runs inside the signal handler, reads the live
// rings without the tracer lock, allocates nothing and writes no log record.
#include "utils/trace_system.h"
#include "utils/trace_time.h"
#include "utrace/recorder/trace_recorder.h"
#include "utrace/tracer/tracer_schedule.h"

namespace {

// The object's file, made with the recorder's signal-safe form at its first record.
struct SafeFile {
    const char* timeStr;
    TraceRecorderInfo info;
    int32_t fd;

    // Creates the file on the first call and returns true at once while fd is valid. Both writers
    // call it only after a record was read, so an object without records gets no file.
    bool Open() { return fd >= 0 || TraceRecorderSafeGetFd(timeStr, TRACE_TIME_STR_LEN, &info, &fd) == TRACE_SUCCESS; }
};

// Fits TraceRecorderWrite to TracerWriteFunc; the sink is a pointer to the file descriptor.
bool WriteToFd(void* sink, const char* data, uint32_t len)
{
    return TraceRecorderWrite(*static_cast<const int32_t*>(sink), data, len) == TRACE_SUCCESS;
}

void TracerScheduleSaveObjDataSafe(RbLog* rb, const char* objName, const char* saveTime)
{
    SafeFile file = {saveTime, {TRACER_SCHEDULE_NAME, objName, ".txt"}, -1};
    char timeStr[TRACE_TIME_STR_LEN] = {};
    char line[TRACER_LINE_LEN];
    char* txt = nullptr;
    // The read comes first in the condition so that an empty ring ends the loop before a file is
    // made.
    while (TraceRbLogReadRbMsgSafe(rb, timeStr, sizeof(timeStr), &txt) == TRACE_SUCCESS && file.Open()) {
        (void)TraceRecorderWrite(file.fd, line, TracerScheduleFormatLine(line, timeStr, txt));
    }
    TraceClose(&file.fd);
}

void TracerScheduleSaveObjBinDataSafe(RbLog* rb, const char* objName, const char* saveTime)
{
    SafeFile file = {saveTime, {TRACER_SCHEDULE_NAME, objName, ".bin"}, -1};
    uint64_t cursor = 0;
    char* record = nullptr;
    uint32_t len = 0;
    while (TraceRbLogReadOriRbMsgSafe(rb, &record, &len, &cursor) == TRACE_SUCCESS) {
        // A negative fd marks the first record, so the header and fields are written exactly once,
        // ahead of it. If either fails the loop ends, and no record follows an incomplete header.
        if (file.fd < 0 && (!file.Open() || TracerScheduleSaveStruct(rb, WriteToFd, &file.fd) != TRACER_STRUCT_OK)) {
            break;
        }
        (void)TraceRecorderWrite(file.fd, record, len);
    }
    TraceClose(&file.fd);
}

}  // namespace

// Takes the time once, so the files of all objects carry the same save time. A missing manager or
// an unreadable clock ends the save before any slot is touched.
TraStatus TracerScheduleSafeSave(Tracer* tracer)
{
    TracerMgr* mgr = __atomic_load_n(&tracer->mgr, __ATOMIC_ACQUIRE);
    if (mgr == nullptr) {
        return TRACE_FAILURE;
    }
    char timeStr[TRACE_TIME_STR_LEN] = {};
    if (TimestampToFileStrSafe(GetRealTime(), timeStr, sizeof(timeStr)) != TRACE_SUCCESS) {
        return TRACE_FAILURE;
    }
    const int32_t pid = TraceGetPid();
    for (TracerObject& obj : mgr->obj) {
        // The process id is tested before entering, so a skipped object is never left entered.
        // Each successful enter is matched by the leave below; until then ReleaseSlot waits, which
        // keeps obj.data valid.
        if (obj.pid != pid || !TracerObjectEnter(&obj)) {
            continue;
        }
        auto* rb = static_cast<RbLog*>(obj.data);
        TraceRbLogPrepareForRead(rb);
        if (TracerScheduleIsBinary(rb)) {
            TracerScheduleSaveObjBinDataSafe(rb, obj.name, timeStr);
        } else {
            TracerScheduleSaveObjDataSafe(rb, obj.name, timeStr);
        }
        TracerObjectLeave(&obj);
    }
    return TRACE_SUCCESS;
}
