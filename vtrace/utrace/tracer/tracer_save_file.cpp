#include "utrace/tracer/tracer_save_file.h"

#include "cbnd/cbnd.h"
#include "utils/trace_system.h"
#include "utils/trace_time.h"
#include "utrace/tracer/tracer_schedule.h"
#include "utrace/util/trace_log.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The directory of the save in progress, named by its time string and process: the objects of one
// save share it and it is asked of the recorder once, so that a save takes one slot of the
// recorder's ring and a directory that cannot be made is not asked for again by every object.
class SaveDir {
public:
    // The directory for `timeStr`, made at the first call for it; NULL when it cannot be made,
    // with the errno of that failure in `err`.
    static const TraceDirInfo* Get(const char* timeStr, int32_t* err)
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
                save.err_ = TraceGetErrorCode();
                TRACE_LOGE("get dir failed");
            }
        }
        *err = save.err_;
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
    int32_t err_ = 0;
    TraceDirInfo dir_ = {};
};

char* TheBatch()
{
    static char batch[TracerSaveFile::kBufferSize];
    return batch;
}

bool FileSize(int32_t fd, uint64_t* size)
{
    struct stat st;
    if (fstat(fd, &st) != 0) {
        return false;
    }
    *size = static_cast<uint64_t>(st.st_size);
    return true;
}

}  // namespace

TracerSaveFile::TracerSaveFile(const char* objName, const char* suffix, const char* saveTime)
    : info_{TRACER_SCHEDULE_NAME, objName, suffix}, saveTime_(saveTime), buf_(TheBatch())
{
}

TracerSaveFile::~TracerSaveFile()
{
    TraceClose(&fd_);
}

bool TracerSaveFile::Open()
{
    int32_t err = 0;
    const TraceDirInfo* dir = SaveDir::Get(saveTime_, &err);
    if (dir == nullptr) {
        Fail(err);
        return false;
    }
    if (TraceRecorderGetFd(&info_, dir, &fd_) != TRACE_SUCCESS) {
        err = TraceGetErrorCode();
        TRACE_LOGE("get file fd failed, object name=%s.", info_.objName);
        Fail(err);
        return false;
    }
    // Appending to a file of an earlier object of the same name: what it holds stays.
    if (!FileSize(fd_, &end_)) {
        Fail(TraceGetErrorCode());
        return false;
    }
    landed_ = end_;
    boundary_ = end_;
    batch_ = static_cast<uint32_t>(kBatch - end_ % kBatch);
    return true;
}

bool TracerSaveFile::WriteBatch(uint64_t boundaryBefore)
{
    const uint32_t batch = batch_;
    if (!WriteWhole(buf_, batch)) {
        return false;
    }
    // What stays behind is the rest of the last add only, so the whole units that landed end
    // either with that add or before it.
    landed_ = boundary_ <= end_ ? boundary_ : boundaryBefore;
    len_ -= batch;
    std::memmove(buf_, buf_ + batch, len_);
    batch_ = kBatch;
    return true;
}

bool TracerSaveFile::Finish()
{
    bool ok = !failed_;
    if (ok && len_ != 0 && fd_ >= 0) {
        ok = WriteWhole(buf_, len_);
    }
    len_ = 0;
    TraceClose(&fd_);
    return ok;
}

bool TracerSaveFile::WriteWhole(const char* data, uint32_t len)
{
    uint32_t done = 0;
    while (true) {
        errno = 0;
        if (TraceRecorderWrite(fd_, data + done, len - done) == TRACE_SUCCESS) {
            end_ += len;
            return true;
        }
        // A failed write sets errno; a short one does not, and the rest is written once more,
        // which either lands or says why not.
        const int32_t err = TraceGetErrorCode();
        uint64_t size = 0;
        if (err != 0 || !FileSize(fd_, &size) || size <= end_ + done || size - end_ >= len) {
            (void)ftruncate(fd_, static_cast<off_t>(landed_));
            Fail(err);
            return false;
        }
        done = static_cast<uint32_t>(size - end_);
    }
}

void TracerSaveFile::Fail(int32_t err)
{
    failed_ = true;
    char text[128] = {};
    (void)zqGetErrorStr(err, text, sizeof(text));
    TRACE_LOGE("save object %s failed, errno=%d, strerr=%s.", info_.objName, err, text);
}
