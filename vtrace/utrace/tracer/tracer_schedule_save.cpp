// Normal saves of the schedule tracer: under the tracer lock, from a sorted copy of each ring, one
// file per object in one directory per save.
#include "utils/trace_system.h"
#include "utils/trace_time.h"
#include "utrace/tracer/tracer_save_file.h"
#include "utrace/tracer/tracer_schedule.h"
#include "utrace/util/trace_log.h"

namespace {

bool AppendTo(void* sink, const char* data, uint32_t len)
{
    return static_cast<TracerSaveFile*>(sink)->Append(data, len);
}

// The writers answer false when the object's file could not be made or written whole.
bool TracerScheduleSaveObjData(RbLog* copy, const char* objName, const char* saveTime)
{
    TracerSaveFile file(objName, ".txt", saveTime);
    char timeStr[TRACE_TIME_STR_LEN] = {};
    char line[TRACER_LINE_LEN];
    while (true) {
        char* txt = nullptr;
        TraStatus ret = TraceRbLogReadRbMsg(copy, timeStr, sizeof(timeStr), &txt);
        if (ret != TRACE_SUCCESS) {
            if (ret != TRACE_RING_BUFFER_EMPTY) {
                TRACE_LOGE("read log msg failed, ret : %d", ret);
            }
            break;
        }
        if ((!file.IsOpen() && !file.Open()) || !file.Append(line, TracerScheduleFormatLine(line, timeStr, txt))) {
            break;
        }
    }
    return file.Finish();
}

bool TracerScheduleSaveObjBinData(RbLog* copy, const char* objName, const char* saveTime)
{
    TracerSaveFile file(objName, ".bin", saveTime);
    while (true) {
        char* record = nullptr;
        uint32_t len = 0;
        TraStatus ret = TraceRbLogReadOriRbMsg(copy, &record, &len);
        if (ret != TRACE_SUCCESS) {
            if (ret != TRACE_RING_BUFFER_EMPTY) {
                TRACE_LOGE("read log msg failed, ret : %d", ret);
            }
            break;
        }
        if (!file.IsOpen()) {
            if (!file.Open()) {
                break;
            }
            TracerStructResult written = TracerScheduleSaveStruct(copy, AppendTo, &file);
            if (written != TRACER_STRUCT_OK) {
                if (written == TRACER_STRUCT_CTRL_FAILED) {
                    TRACE_LOGE("write log ctrl failed, object name=%s.", objName);
                } else {
                    TRACE_LOGE("write trace struct failed, object name=%s.", objName);
                }
                TRACE_LOGE("get file fd failed, object name=%s.", objName);
                break;
            }
        }
        if (!file.Append(record, len)) {
            break;
        }
    }
    return file.Finish();
}

void DestroyCopy(RbLog* copy, const RbLog* live)
{
    TraceList* list = TraceRbLogGetStructEntryList(copy);
    if (list != nullptr && list != TraceRbLogGetStructEntryList(live)) {
        (void)TraceListDestory(list);
        TraceFree(list);
    }
    TraceRbLogDestroy(copy);
}

// Writes one object from a copy of its ring; -1 when no copy could be taken or its file could not
// be made or written whole.
TraStatus SaveFromCopy(const TracerObject* obj, const char* saveTime)
{
    const auto* live = static_cast<const RbLog*>(obj->data);
    RbLog* copy = nullptr;
    if (live == nullptr || TraceRbLogGetCopyOfRingBuffer(&copy, live) != TRACE_SUCCESS) {
        TRACE_LOGE("get copy of ring buffer failed.");
        return TRACE_FAILURE;
    }
    const bool saved = TracerScheduleIsBinary(copy) ? TracerScheduleSaveObjBinData(copy, obj->name, saveTime)
                                                    : TracerScheduleSaveObjData(copy, obj->name, saveTime);
    DestroyCopy(copy, live);
    return saved ? TRACE_SUCCESS : TRACE_FAILURE;
}

bool MakeTimeStr(char* timeStr)
{
    TraStatus ret = TimestampToFileStr(GetRealTime(), timeStr, TRACE_TIME_STR_LEN);
    if (ret != TRACE_SUCCESS) {
        TraceErrText err = TraceGetErrText();
        TRACE_LOGE("get time string failed, ret=%d, strerr=%s.", ret, err.text);
        return false;
    }
    return true;
}

bool IsOwnWorking(const TracerObject* obj)
{
    return __atomic_load_n(&obj->status, __ATOMIC_RELAXED) == OBJ_STATUS_WORKING && obj->pid == TraceGetPid();
}

}  // namespace

TraStatus TracerScheduleSaveObject(TracerObject* obj, const char* timestamp)
{
    if (obj == nullptr || timestamp == nullptr) {
        TRACE_LOG_NULL_PTR(obj == nullptr ? "obj" : "timestamp");
        return TRACE_FAILURE;
    }
    return IsOwnWorking(obj) ? SaveFromCopy(obj, timestamp) : TRACE_SUCCESS;
}

TraStatus TracerScheduleSave(Tracer* tracer, TracerObject* obj)
{
    char timeStr[TRACE_TIME_STR_LEN] = {};
    if (!MakeTimeStr(timeStr)) {
        return TRACE_FAILURE;
    }
    TracerMgr* mgr = __atomic_load_n(&tracer->mgr, __ATOMIC_ACQUIRE);
    TraStatus result = TRACE_SUCCESS;
    (void)TraceLockGet(&mgr->lock);
    if (obj != nullptr) {
        result = TracerScheduleSaveObject(obj, timeStr);
    } else {
        // Every object gets its chance: one that cannot be written keeps no other from its file.
        for (TracerObject& slot : mgr->obj) {
            if (TracerScheduleSaveObject(&slot, timeStr) != TRACE_SUCCESS) {
                result = TRACE_FAILURE;
            }
        }
    }
    (void)TraceLockRelease(&mgr->lock);
    return result;
}

TraStatus TracerScheduleExitSave(const TracerObject* obj)
{
    if (obj->pid != TraceGetPid() || obj->data == nullptr) {
        return TRACE_FAILURE;
    }
    char timeStr[TRACE_TIME_STR_LEN] = {};
    if (!MakeTimeStr(timeStr)) {
        return TRACE_FAILURE;
    }
    return SaveFromCopy(obj, timeStr);
}
