#include "utrace/tracer/tracer_save_file.h"

#include "cbnd/cbnd.h"
#include "utils/trace_system.h"
#include "utils/trace_time.h"
#include "utrace/tracer/tracer_schedule.h"
#include "utrace/util/trace_log.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <time.h>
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

uint32_t* TheUnits()
{
    static uint32_t units[TracerSaveFile::kMaxUnits];
    return units;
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

// The file that the save in progress has made and not yet written to, published for signal
// handlers: `fd` holds its descriptor, kNone, or kInUse while a handler looks at it; `path` is
// written only while no handler can be reading it.
constexpr int32_t kNone = -1;
constexpr int32_t kInUse = -2;
struct UnwrittenFile {
    std::atomic<int32_t> fd{kNone};
    char path[TRACE_FILE_PATH_LEN] = {};
};
static_assert(std::atomic<int32_t>::is_always_lock_free, "signal handlers take the unwritten file");

UnwrittenFile g_unwritten;

// Waits out a handler on another thread that is looking at the unwritten file; it neither waits
// nor takes long.
void AwaitHandler()
{
    while (g_unwritten.fd.load(std::memory_order_acquire) == kInUse) {
        (void)sched_yield();
    }
}

void PublishUnwritten(int32_t fd)
{
    g_unwritten.fd.store(fd, std::memory_order_release);
}

// Takes the file back after its first write; false when a handler took it first, and may have
// removed it.
bool RetireUnwritten(int32_t fd)
{
    int32_t expected = fd;
    return g_unwritten.fd.compare_exchange_strong(expected, kNone, std::memory_order_acq_rel,
                                                  std::memory_order_acquire);
}

bool IsLinked(int32_t fd)
{
    struct stat st;
    return fstat(fd, &st) != 0 || st.st_nlink != 0;
}

// The normal save's writes as the handlers of the signals that end the process see them: the
// thread inside a write-out (0: none), and whether a handler has stopped them. The end of the
// process cuts a write in progress short in the kernel, at a page rather than a line, so a handler
// on another thread lets the write in progress finish and lets none start after it.
std::atomic<long> g_writer{0};
std::atomic<bool> g_stopped{false};
static_assert(std::atomic<long>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "signal handlers stop the writes");
// A write stuck on a stalled disk does not keep the handler from ending the process.
constexpr int64_t kWriteWaitMs = 1000;

// One write-out of the calling thread, refused once a handler has stopped the writes. Sequentially
// consistent with the handler's stop: either this sees the stop, or the handler sees this writer.
class WriteTurn {
public:
    WriteTurn()
    {
        g_writer.store(TraceGetTid(), std::memory_order_seq_cst);
        taken_ = !g_stopped.load(std::memory_order_seq_cst);
        if (!taken_) {
            g_writer.store(0, std::memory_order_release);
        }
    }
    ~WriteTurn()
    {
        if (taken_) {
            g_writer.store(0, std::memory_order_release);
        }
    }
    WriteTurn(const WriteTurn&) = delete;
    WriteTurn& operator=(const WriteTurn&) = delete;
    bool Taken() const { return taken_; }

private:
    bool taken_ = false;
};

// Holds off on this thread, for its scope, the signals that others send to end the process: a
// file made and not yet published is one their handlers could not remove. One that comes
// meanwhile is taken at the scope's end, or by another thread at once.
constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGQUIT, SIGXCPU};

class EndSignalsHeld {
public:
    EndSignalsHeld()
    {
        sigset_t set;
        (void)sigemptyset(&set);
        for (int signo : kEndSignals) {
            (void)sigaddset(&set, signo);
        }
        held_ = pthread_sigmask(SIG_BLOCK, &set, &old_) == 0;
    }
    ~EndSignalsHeld()
    {
        if (held_) {
            (void)pthread_sigmask(SIG_SETMASK, &old_, nullptr);
        }
    }
    EndSignalsHeld(const EndSignalsHeld&) = delete;
    EndSignalsHeld& operator=(const EndSignalsHeld&) = delete;

private:
    sigset_t old_;
    bool held_ = false;
};

// Async-signal-safe: waits, within its bound, for a write-out of another thread to end.
void AwaitWriter()
{
    const long writer = g_writer.load(std::memory_order_seq_cst);
    if (writer == 0 || writer == TraceGetTid()) {
        return;
    }
    const struct timespec pause = {0, 100000L};
    const int64_t deadline = TraceMonotonicMs() + kWriteWaitMs;
    while (g_writer.load(std::memory_order_acquire) != 0 && TraceMonotonicMs() < deadline) {
        (void)nanosleep(&pause, nullptr);
    }
}

}  // namespace

TracerSaveFile::TracerSaveFile(const char* objName, const char* suffix, const char* saveTime)
    : info_{TRACER_SCHEDULE_NAME, objName, suffix}, saveTime_(saveTime), buf_(TheBatch()), units_(TheUnits())
{
}

TracerSaveFile::~TracerSaveFile()
{
    TraceClose(&fd_);
}

bool TracerSaveFile::Start()
{
    int32_t err = 0;
    dir_ = SaveDir::Get(saveTime_, &err);
    if (dir_ == nullptr) {
        Fail(err);
        return false;
    }
    started_ = true;
    return true;
}

bool TracerSaveFile::Create()
{
    // A handler may still be reading the last file's path.
    AwaitHandler();
    const EndSignalsHeld held;
    if (TraceRecorderGetFdPath(&info_, dir_, &fd_, g_unwritten.path) != TRACE_SUCCESS) {
        const int32_t err = TraceGetErrorCode();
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
    made_ = end_ == 0;
    unwritten_ = made_;
    if (made_) {
        PublishUnwritten(fd_);
    }
    return true;
}

bool TracerSaveFile::WriteOut()
{
    const WriteTurn turn;
    if (!turn.Taken()) {
        Fail(EINTR);
        return false;
    }
    uint64_t start = 0;
    bool ok = false;
    while (true) {
        if (fd_ < 0 && !Create()) {
            return false;
        }
        start = end_;
        ok = WriteWhole(buf_, len_);
        if (StillThere() || !ok) {
            break;
        }
        // A handler took the file for one this save would leave empty and removed it, and the
        // process went on: the file is made again and takes the batch again.
        TraceClose(&fd_);
    }
    if (!ok) {
        return false;
    }
    if (unitCount_ != 0) {
        landed_ = start + units_[unitCount_ - 1U];
    }
    len_ = 0;
    unitCount_ = 0;
    return true;
}

bool TracerSaveFile::StillThere()
{
    if (!unwritten_) {
        return true;
    }
    unwritten_ = false;
    if (RetireUnwritten(fd_)) {
        return true;
    }
    AwaitHandler();
    return IsLinked(fd_);
}

bool TracerSaveFile::Finish()
{
    bool ok = !failed_ && (len_ == 0 || WriteOut());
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
        const bool sized = FileSize(fd_, &size);
        if (err != 0 || !sized || size <= end_ + done || size - end_ >= len) {
            CutBack(sized && size > end_ ? WholeWithin(size - end_) : landed_);
            Fail(err);
            return false;
        }
        done = static_cast<uint32_t>(size - end_);
    }
}

// End of the last whole unit within the first `size` bytes of the buffer, once they have landed.
uint64_t TracerSaveFile::WholeWithin(uint64_t size) const
{
    for (uint32_t i = unitCount_; i != 0; --i) {
        if (units_[i - 1U] <= size) {
            return end_ + units_[i - 1U];
        }
    }
    return landed_;
}

void TracerSaveFile::CutBack(uint64_t size)
{
    (void)ftruncate(fd_, static_cast<off_t>(size));
    if (made_ && size == 0) {
        (void)unlink(g_unwritten.path);
    }
}

void TracerSaveFile::Fail(int32_t err)
{
    failed_ = true;
    char text[128] = {};
    (void)zqGetErrorStr(err, text, sizeof(text));
    TRACE_LOGE("save object %s failed, errno=%d, strerr=%s.", info_.objName, err, text);
}

void TracerSaveFileStopSafe(void)
{
    g_stopped.store(true, std::memory_order_seq_cst);
    AwaitWriter();
    int32_t fd = g_unwritten.fd.load(std::memory_order_acquire);
    if (fd < 0 || !g_unwritten.fd.compare_exchange_strong(fd, kInUse, std::memory_order_acq_rel,
                                                          std::memory_order_acquire)) {
        return;
    }
    uint64_t size = 0;
    if (FileSize(fd, &size) && size == 0) {
        (void)unlink(g_unwritten.path);
    }
    g_unwritten.fd.store(kNone, std::memory_order_release);
}

void TracerSaveFileResumeSafe(void)
{
    g_stopped.store(false, std::memory_order_seq_cst);
}

void TracerSaveFileForkChild(void)
{
    // Forked while a handler of the parent's end had stopped the writes: the child goes on.
    g_stopped.store(false, std::memory_order_relaxed);
}
