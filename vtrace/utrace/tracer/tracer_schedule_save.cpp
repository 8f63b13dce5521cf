// Normal saves of the schedule tracer: under the tracer lock, from a sorted copy of each ring, one
// file per object in one directory per save.
#include "cbnd/cbnd.h"
#include "utils/trace_system.h"
#include "utils/trace_time.h"
#include "utrace/recorder/trace_recorder.h"
#include "utrace/tracer/tracer_schedule.h"
#include "utrace/util/trace_log.h"

#include <cstring>

namespace {

// The directory of the save in progress, named by its time string and process: the objects of one
// save share it and it is asked of the recorder once, so that a save takes one slot of the
// recorder's ring and a directory that cannot be made is not asked for again by every object.
// Used under the tracer lock only.
class SaveDir {
public:
    // The directory for `timeStr`, made at the first call for it; NULL when it cannot be made.
    static const TraceDirInfo* Get(const char* timeStr)
    {
        SaveDir& save = Current();
        const int32_t pid = TraceGetPid();
        if (save.pid_ != pid || std::strncmp(save.timeStr_, timeStr, sizeof(save.timeStr_)) != 0) {
            save.pid_ = pid;
            (void)strncpy_s(save.timeStr_, sizeof(save.timeStr_), timeStr, sizeof(save.timeStr_) - 1U);
            save.asked_ = false;
        }
        if (!save.asked_) {
            save.asked_ = true;
            TraceDirInfo* dir = TraceRecorderGetDir(save.timeStr_, TRACE_TIME_STR_LEN, pid, TRACER_SCHEDULE_NAME);
            save.made_ = dir != nullptr;
            if (dir != nullptr) {
                save.dir_ = *dir;
                TraceFree(dir);
            } else {
                TRACE_LOGE("get dir failed");
            }
        }
        return save.made_ ? &save.dir_ : nullptr;
    }

private:
    static SaveDir& Current()
    {
        static SaveDir save;
        return save;
    }

    char timeStr_[TRACE_TIME_STR_LEN] = {};
    int32_t pid_ = 0;
    bool asked_ = false;
    bool made_ = false;
    TraceDirInfo dir_ = {};
};

// The object's file, opened at its first record. Whole lines and records are gathered into one
// write call of up to 4 KiB, so that neither is ever split between calls.
class ObjFile {
public:
    ObjFile(const char* objName, const char* suffix) : info_{TRACER_SCHEDULE_NAME, objName, suffix} {}
    ~ObjFile()
    {
        Flush();
        TraceClose(&fd_);
    }
    ObjFile(const ObjFile&) = delete;
    ObjFile& operator=(const ObjFile&) = delete;

    bool Open(const char* timeStr)
    {
        const TraceDirInfo* info = SaveDir::Get(timeStr);
        if (info == nullptr) {
            return false;
        }
        if (TraceRecorderGetFd(&info_, info, &fd_) != TRACE_SUCCESS) {
            TRACE_LOGE("get file fd failed, object name=%s.", info_.objName);
            return false;
        }
        return true;
    }
    bool IsOpen() const { return fd_ >= 0; }
    int32_t Fd() const { return fd_; }

    // Write failures are not reported: the save goes on with the next object.
    void Append(const char* data, uint32_t len)
    {
        if (len_ + len > sizeof(buf_)) {
            Flush();
        }
        if (len > sizeof(buf_)) {
            (void)TraceRecorderWrite(fd_, data, len);
            return;
        }
        std::memcpy(buf_ + len_, data, len);
        len_ += len;
    }

private:
    void Flush()
    {
        if (len_ != 0 && fd_ >= 0) {
            (void)TraceRecorderWrite(fd_, buf_, len_);
        }
        len_ = 0;
    }

    TraceRecorderInfo info_;
    int32_t fd_ = -1;
    uint32_t len_ = 0;
    char buf_[4096];
};

void TracerScheduleSaveObjData(RbLog* copy, const char* objName, const char* saveTime)
{
    ObjFile file(objName, ".txt");
    char timeStr[TRACE_TIME_STR_LEN] = {};
    char line[TRACER_LINE_LEN];
    while (true) {
        char* txt = nullptr;
        TraStatus ret = TraceRbLogReadRbMsg(copy, timeStr, sizeof(timeStr), &txt);
        if (ret != TRACE_SUCCESS) {
            if (ret != TRACE_RING_BUFFER_EMPTY) {
                TRACE_LOGE("read log msg failed, ret : %d", ret);
            }
            return;
        }
        if (!file.IsOpen() && !file.Open(saveTime)) {
            return;
        }
        file.Append(line, TracerScheduleFormatLine(line, timeStr, txt));
    }
}

void TracerScheduleSaveObjBinData(RbLog* copy, const char* objName, const char* saveTime)
{
    ObjFile file(objName, ".bin");
    while (true) {
        char* record = nullptr;
        uint32_t len = 0;
        TraStatus ret = TraceRbLogReadOriRbMsg(copy, &record, &len);
        if (ret != TRACE_SUCCESS) {
            if (ret != TRACE_RING_BUFFER_EMPTY) {
                TRACE_LOGE("read log msg failed, ret : %d", ret);
            }
            return;
        }
        if (!file.IsOpen()) {
            if (!file.Open(saveTime)) {
                return;
            }
            TracerStructResult written = TracerScheduleSaveStruct(file.Fd(), copy);
            if (written != TRACER_STRUCT_OK) {
                if (written == TRACER_STRUCT_CTRL_FAILED) {
                    TRACE_LOGE("write log ctrl failed, object name=%s.", objName);
                } else {
                    TRACE_LOGE("write trace struct failed, object name=%s.", objName);
                }
                TRACE_LOGE("get file fd failed, object name=%s.", objName);
                return;
            }
        }
        file.Append(record, len);
    }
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

// Writes one object from a copy of its ring; -1 only when no copy could be taken.
TraStatus SaveFromCopy(const TracerObject* obj, const char* saveTime)
{
    const auto* live = static_cast<const RbLog*>(obj->data);
    RbLog* copy = nullptr;
    if (live == nullptr || TraceRbLogGetCopyOfRingBuffer(&copy, live) != TRACE_SUCCESS) {
        TRACE_LOGE("get copy of ring buffer failed.");
        return TRACE_FAILURE;
    }
    if (TracerScheduleIsBinary(copy)) {
        TracerScheduleSaveObjBinData(copy, obj->name, saveTime);
    } else {
        TracerScheduleSaveObjData(copy, obj->name, saveTime);
    }
    DestroyCopy(copy, live);
    return TRACE_SUCCESS;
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
        for (TracerObject& slot : mgr->obj) {
            if (TracerScheduleSaveObject(&slot, timeStr) != TRACE_SUCCESS) {
                result = TRACE_FAILURE;
                break;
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
