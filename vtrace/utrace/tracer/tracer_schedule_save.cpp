// Normal saves of the schedule tracer: under the tracer lock, from a sorted copy of each ring, one
// file per object in one directory per save.
#include "utils/trace_system.h"
#include "utils/trace_time.h"
#include "utrace/recorder/trace_recorder.h"
#include "utrace/tracer/tracer_schedule.h"
#include "utrace/util/trace_log.h"

#include <cstring>

namespace {

// One save: its time string and the directory that its first record to write creates.
class SaveDir {
public:
    explicit SaveDir(const char* timeStr) : timeStr_(timeStr) {}
    ~SaveDir() { TraceFree(dir_); }
    SaveDir(const SaveDir&) = delete;
    SaveDir& operator=(const SaveDir&) = delete;

    const TraceDirInfo* Get()
    {
        if (dir_ == nullptr) {
            dir_ = TraceRecorderGetDir(timeStr_, TRACE_TIME_STR_LEN, TraceGetPid(), TRACER_SCHEDULE_NAME);
            if (dir_ == nullptr) {
                TRACE_LOGE("get dir failed");
            }
        }
        return dir_;
    }

private:
    const char* timeStr_;
    TraceDirInfo* dir_ = nullptr;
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

    bool Open(SaveDir* dir)
    {
        const TraceDirInfo* info = dir->Get();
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

void TracerScheduleSaveObjData(RbLog* copy, const char* objName, SaveDir* dir)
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
        if (!file.IsOpen() && !file.Open(dir)) {
            return;
        }
        file.Append(line, TracerScheduleFormatLine(line, timeStr, txt));
    }
}

void TracerScheduleSaveObjBinData(RbLog* copy, const char* objName, SaveDir* dir)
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
            if (!file.Open(dir)) {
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
TraStatus SaveFromCopy(const TracerObject* obj, SaveDir* dir)
{
    const auto* live = static_cast<const RbLog*>(obj->data);
    RbLog* copy = nullptr;
    if (live == nullptr || TraceRbLogGetCopyOfRingBuffer(&copy, live) != TRACE_SUCCESS) {
        TRACE_LOGE("get copy of ring buffer failed.");
        return TRACE_FAILURE;
    }
    if (TracerScheduleIsBinary(copy)) {
        TracerScheduleSaveObjBinData(copy, obj->name, dir);
    } else {
        TracerScheduleSaveObjData(copy, obj->name, dir);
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

TraStatus TracerScheduleSave(Tracer* tracer, TracerObject* obj)
{
    char timeStr[TRACE_TIME_STR_LEN] = {};
    if (!MakeTimeStr(timeStr)) {
        return TRACE_FAILURE;
    }
    TracerMgr* mgr = __atomic_load_n(&tracer->mgr, __ATOMIC_ACQUIRE);
    SaveDir dir(timeStr);
    TraStatus result = TRACE_SUCCESS;
    (void)TraceLockGet(&mgr->lock);
    if (obj != nullptr) {
        result = IsOwnWorking(obj) ? SaveFromCopy(obj, &dir) : TRACE_SUCCESS;
    } else {
        for (TracerObject& slot : mgr->obj) {
            if (IsOwnWorking(&slot) && SaveFromCopy(&slot, &dir) != TRACE_SUCCESS) {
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
    SaveDir dir(timeStr);
    return SaveFromCopy(obj, &dir);
}
