// The SIGINT/SIGTERM save of the schedule tracer: runs inside the signal handler, reads the live
// rings without the tracer lock, allocates nothing and writes no log record.
#include "utils/trace_system.h"
#include "utils/trace_time.h"
#include "utrace/recorder/trace_recorder.h"
#include "utrace/tracer/tracer_save_file.h"
#include "utrace/tracer/tracer_schedule.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The object's file, made with the recorder's signal-safe form at its first record. It keeps only
// what landed whole: after the first write that does not land whole, the object takes no more
// writes, and at its close the file is cut back to its last whole line or record, or removed when
// it holds none and this save made it.
class SafeFile {
public:
    SafeFile(const char* timeStr, const char* objName, const char* suffix)
        : timeStr_(timeStr), info_{TRACER_SCHEDULE_NAME, objName, suffix}
    {
    }
    ~SafeFile() { Close(); }
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    bool Open()
    {
        if (fd_ >= 0) {
            return true;
        }
        struct stat st;
        if (TraceRecorderSafeGetFdPath(timeStr_, TRACE_TIME_STR_LEN, &info_, &fd_, path_) != TRACE_SUCCESS) {
            return false;
        }
        // Without its size the file could not be cut back: it takes nothing.
        if (fstat(fd_, &st) != 0) {
            TraceClose(&fd_);
            return false;
        }
        size_ = static_cast<uint64_t>(st.st_size);
        whole_ = size_;
        made_ = size_ == 0;
        return true;
    }
    // Writes one piece of a line or record; false once a write has not landed whole.
    bool Write(const char* data, uint32_t len)
    {
        if (failed_ || TraceRecorderWrite(fd_, data, len) != TRACE_SUCCESS) {
            failed_ = true;
            return false;
        }
        size_ += len;
        return true;
    }
    // The pieces written since the last whole unit make one.
    void Whole() { whole_ = size_; }

private:
    void Close()
    {
        if (fd_ < 0) {
            return;
        }
        if (failed_) {
            (void)ftruncate(fd_, static_cast<off_t>(whole_));
            if (made_ && whole_ == 0) {
                (void)unlink(path_);
            }
        }
        TraceClose(&fd_);
    }

    const char* timeStr_;
    TraceRecorderInfo info_;
    int32_t fd_ = -1;
    bool failed_ = false;
    bool made_ = false;
    uint64_t size_ = 0;
    uint64_t whole_ = 0;
    char path_[TRACE_FILE_PATH_LEN] = {};
};

bool WriteToFile(void* sink, const char* data, uint32_t len)
{
    return static_cast<SafeFile*>(sink)->Write(data, len);
}

// Text records are consumed as they are read, so a file that stops taking lines stops the reading:
// the records after it stay in the ring for a later save.
void TracerScheduleSaveObjDataSafe(RbLog* rb, const char* objName, const char* saveTime)
{
    SafeFile file(saveTime, objName, ".txt");
    char timeStr[TRACE_TIME_STR_LEN] = {};
    char line[TRACER_LINE_LEN];
    char* txt = nullptr;
    while (TraceRbLogReadRbMsgSafe(rb, timeStr, sizeof(timeStr), &txt) == TRACE_SUCCESS && file.Open() &&
           file.Write(line, TracerScheduleFormatLine(line, timeStr, txt))) {
        file.Whole();
    }
}

// The header and fields count as whole only with the file's first record.
void TracerScheduleSaveObjBinDataSafe(RbLog* rb, const char* objName, const char* saveTime)
{
    SafeFile file(saveTime, objName, ".bin");
    uint64_t cursor = 0;
    char* record = nullptr;
    uint32_t len = 0;
    while (TraceRbLogReadOriRbMsgSafe(rb, &record, &len, &cursor) == TRACE_SUCCESS) {
        if (!file.IsOpen() && (!file.Open() || TracerScheduleSaveStruct(rb, WriteToFile, &file) != TRACER_STRUCT_OK)) {
            break;
        }
        if (!file.Write(record, len)) {
            break;
        }
        file.Whole();
    }
}

}  // namespace

TraStatus TracerScheduleSafeSave(Tracer* tracer)
{
    // A normal save that this signal cuts short leaves only whole lines and records; the signal
    // handler lets its writes go on when the process does.
    TracerSaveFileStopSafe();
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
