/*
 * Makes the directories that trace files are written into, opens those files, and keeps a bounded
 * ring of event directories, removing old ones from disk as new ones enter. The root path is
 * settled once, in TraceRecorderInit, from the environment or the user's home directory. A
 * directory request formats and makes the path, enters it in the ring and returns a private copy,
 * from which the open calls later build file paths. The ring, its hold counts and its noted file
 * names live in g_recorderMgr under one lock. A directory requested as held is passed over by
 * eviction, as long as another entry can go, until TraceRecorderReleaseDir.
 */
#include "utrace/recorder/trace_recorder.h"

#include "cbnd/cbnd.h"
#include "utils/trace_system.h"
#include "utrace/recorder/trace_recorder_internal.h"
#include "utrace/trace_attr.h"
#include "utrace/util/trace_log.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Published as the last step of TraceRecorderInit and cleared first in TraceRecorderExit; while it
// is null, directory requests are refused. Exit frees what it points to, so no other recorder call
// may still be running then.
TraceRecorderMgr* g_recorderMgr = nullptr;

namespace {

constexpr const char* kWorkPathEnv = "VELMAR_WORK_PATH";
constexpr const char* kDefaultRootName = "velmar";
constexpr uint32_t kWorkBufLen = 255;
constexpr uint32_t kRealPathLen = PATH_MAX;
constexpr int32_t kEventFileNameMax = 255;

// On Linux 0x441 is 0x400 + 0x40 + 0x1: O_APPEND, O_CREAT and O_WRONLY. Without O_TRUNC, opening a
// file that already exists keeps its content and adds to it.
static_assert(TRACE_FILE_FLAGS == 0x441, "trace files: write-only, created, appended");

// The environment path, resolved to a canonical absolute path into `buf`; false when there is none
// or it cannot be used.
bool GetEnvPath(char* buf)
{
    // The work buffer holds up to 254 characters and the terminator.
    if (TraceGetEnvString(kWorkPathEnv, buf, kWorkBufLen) != TRACE_SUCCESS) {
        return false;
    }
    TRACE_RUN_LOGI("env path: %s", buf);
    if (TraceAccess(buf, F_OK) != ZQ_SUCCESS || TraceAccess(buf, W_OK) != ZQ_SUCCESS) {
        TRACE_LOGW("path %s doesn't exist or doesn't have write permission.", buf);
        return false;
    }
    // A separate buffer, because a resolved path can be up to PATH_MAX long while `buf` has only
    // kWorkBufLen bytes and still holds the input.
    auto* resolved = static_cast<char*>(TraceMalloc(kRealPathLen));
    if (resolved == nullptr) {
        TraceErrText err = TraceGetErrText();
        TRACE_LOGE("calloc failed, strerr=%s", err.text);
        return false;
    }
    // Any resolution failure falls back to the default root: an unresolved path would leave the
    // root empty and put the tree directly under "/".
    if (TraceRealPath(buf, resolved, static_cast<int32_t>(kRealPathLen)) != ZQ_SUCCESS) {
        TraceErrText err = TraceGetErrText();
        TRACE_LOGW("can not get realpath, path=%s, strerr=%s.", buf, err.text);
        TraceFree(resolved);
        return false;
    }
    // The canonical path replaces the environment value in `buf`. After a false return `buf` may
    // still hold that value; InitRootPath then lets GetHomeDir overwrite it.
    int ret = snprintf_truncated_s(buf, kWorkBufLen, "%s", resolved);
    TraceFree(resolved);
    if (ret < 0) {
        TRACE_LOGE("get path failed, ret=%d.", ret);
        return false;
    }
    return true;
}

TraStatus GetHomeDir(char* buf)
{
    long bufLen = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no size, hence the fallback of 16384 bytes. The
    // strings in `entry` point into this buffer, so it has to live until the home directory has
    // been copied out.
    std::vector<char> pwBuf(bufLen > 0 ? static_cast<size_t>(bufLen) : 16384U);
    struct passwd entry = {};
    struct passwd* found = nullptr;
    (void)getpwuid_r(getuid(), &entry, pwBuf.data(), pwBuf.size(), &found);
    const char* home = found != nullptr && found->pw_dir != nullptr ? found->pw_dir : "";
    errno_t rc = strcpy_s(buf, kWorkBufLen, home);
    if (rc != CBND_EOK) {
        TraceErrText err = TraceGetErrText();
        TRACE_LOGE("strcpy_s home directory failed, result=%d, strerr=%s.", rc, err.text);
        TRACE_LOGE("get home directory failed, ret=%d.", TRACE_FAILURE);
        return TRACE_FAILURE;
    }
    TRACE_LOGI("home_directory=%s.", buf);
    return TRACE_SUCCESS;
}

TraStatus InitRootPath(TraceRecorderMgr* mgr)
{
    auto* work = static_cast<char*>(TraceMalloc(kWorkBufLen));
    if (work == nullptr) {
        TraceErrText err = TraceGetErrText();
        TRACE_LOGE("calloc failed, strerr=%s", err.text);
        return TRACE_FAILURE;
    }
    int ret;
    // The environment path is the root as it stands, while a home directory gets one more level:
    // "/home/u" becomes "/home/u/" followed by kDefaultRootName. Nothing is created here;
    // MakeParents makes the root with the first event directory.
    if (GetEnvPath(work)) {
        ret = snprintf_truncated_s(mgr->rootPath, sizeof(mgr->rootPath), "%s", work);
    } else if (GetHomeDir(work) == TRACE_SUCCESS) {
        ret = snprintf_truncated_s(mgr->rootPath, sizeof(mgr->rootPath), "%s/%s", work, kDefaultRootName);
    } else {
        TraceFree(work);
        return TRACE_FAILURE;
    }
    TraceFree(work);
    if (ret < 0) {
        TRACE_LOGE("snprintf_truncated_s failed, ret=%d.", ret);
        return TRACE_FAILURE;
    }
    TRACE_RUN_LOGI("use root path: %s", mgr->rootPath);
    return TRACE_SUCCESS;
}

// Formats one more level of `dir` and creates it.
TraStatus MakeLevel(TraceDirInfo* dir, int ret)
{
    // `ret` comes from the formatting call that the caller writes as the argument, so `dirPath`
    // already holds this level's path when the body runs. A negative value means that the path
    // could not be formatted, and nothing is created from it.
    if (ret < 0) {
        TraceErrText err = TraceGetErrText();
        TRACE_LOGE("snprintf_s dir path failed, ret=%d, strerr=%s.", ret, err.text);
        return TRACE_FAILURE;
    }
    if (TraceRecorderMkdir(dir->dirPath) != TRACE_SUCCESS) {
        TraceErrText err = TraceGetErrText();
        TRACE_LOGE("mkdir %s failed, strerr=%s.", dir->dirPath, err.text);
        // Logging may change errno, so the mkdir error is put back for GetDir, which passes it on
        // to its own caller.
        errno = err.code;
        return TRACE_FAILURE;
    }
    return TRACE_SUCCESS;
}

// Root, "vtrace" and the process directory are made once and then known to exist.
std::atomic<bool> g_parentsMade{false};

// Root, level 1 and level 2 into `dir`, each made.
TraStatus MakeParents(TraceDirInfo* dir, const char* root)
{
    const size_t size = sizeof(dir->dirPath);
    // Parents come before children, and the first failure stops the chain. Each level is formatted
    // from `root` again rather than from `dirPath`, which is the buffer being written. For root
    // "/r" the buffer holds "/r", then "/r/" with TRACE_DIR_NAME, then that path with the process
    // directory added.
    if (MakeLevel(dir, snprintf_s(dir->dirPath, size, size - 1, "%s", root)) != TRACE_SUCCESS ||
        MakeLevel(dir, snprintf_s(dir->dirPath, size, size - 1, "%s/%s", root, TRACE_DIR_NAME)) != TRACE_SUCCESS) {
        return TRACE_FAILURE;
    }
    return MakeLevel(dir, snprintf_s(dir->dirPath, size, size - 1, "%s/%s/%s_%d_%d_%s", root, TRACE_DIR_NAME,
                                     TRACE_PROCESS_DIR_PREFIX, TraceAttrGetPgid(), TraceAttrGetPid(),
                                     TraceAttrGetTime()));
}

// Only formats; MakeEventDir creates the directory. The part up to the process directory must
// match the last level of MakeParents exactly, or the event directory would have no parent to be
// made in.
int FormatEventLevel(TraceDirInfo* dir, const char* root, const char* timeStr, int32_t pid, const char* tracerName)
{
    const size_t size = sizeof(dir->dirPath);
    return snprintf_s(dir->dirPath, size, size - 1, "%s/%s/%s_%d_%d_%s/%s_event_%d_%s", root, TRACE_DIR_NAME,
                      TRACE_PROCESS_DIR_PREFIX, TraceAttrGetPgid(), TraceAttrGetPid(), TraceAttrGetTime(), tracerName,
                      pid, timeStr);
}

TraStatus MakeEventDir(TraceDirInfo* dir, const char* root, const char* timeStr, int32_t pid, const char* tracerName)
{
    // Relaxed: the flag guards no data; a stale false only makes the parents once more.
    if (!g_parentsMade.load(std::memory_order_relaxed)) {
        if (MakeParents(dir, root) != TRACE_SUCCESS) {
            return TRACE_FAILURE;
        }
        g_parentsMade.store(true, std::memory_order_relaxed);
    }
    int ret = FormatEventLevel(dir, root, timeStr, pid, tracerName);
    // The usual path: with the parents known to exist, one mkdir is enough.
    if (ret >= 0 && TraceRecorderMkdir(dir->dirPath) == TRACE_SUCCESS) {
        return TRACE_SUCCESS;
    }
    // errno is still that of the failed mkdir here, so nothing that could change it may come in
    // between.
    if (ret >= 0 && errno == ENOENT) {
        // A parent was removed under the recorder: make them again.
        g_parentsMade.store(false, std::memory_order_relaxed);
        if (MakeParents(dir, root) != TRACE_SUCCESS) {
            return TRACE_FAILURE;
        }
        g_parentsMade.store(true, std::memory_order_relaxed);
        ret = FormatEventLevel(dir, root, timeStr, pid, tracerName);
    }
    // Reached after the parents were made again, but also after a formatting failure or another
    // mkdir error. MakeLevel then logs the failure, trying the mkdir once more if the path was
    // formatted.
    return MakeLevel(dir, ret);
}

bool NamedInRing(const TraceRecorderMgr* mgr, const char* path)
{
    // Compares paths, not pointers: two requests with the same time, pid and tracer name give two
    // entries for one directory.
    for (const TraceDirInfo* entry : mgr->dirList) {
        if (entry != nullptr && std::strcmp(entry->dirPath, path) == 0) {
            return true;
        }
    }
    return false;
}

// Removes an evicted directory: its one known event file and the directory by name, else (no file
// known, or more in it) the directory with everything below it.
int32_t RemoveDir(const char* dirPath, const char* knownFile)
{
    // The file has to go first, since rmdir fails on a directory that is not empty. That same
    // failure reveals further files and leads to the recursive removal.
    if (knownFile[0] != '\0' && unlink(knownFile) == 0 && rmdir(dirPath) == 0) {
        return 0;
    }
    return TraceRmdir(dirPath);
}

// Notes the event file opened in the newest ring entry of its directory.
void NoteEventFile(const TraceDirInfo* dir, const char* path)
{
    TraceRecorderMgr* mgr = g_recorderMgr;
    if (mgr == nullptr) {
        return;
    }
    TraceLockGuard guard(&mgr->lock);
    for (int32_t age = 0; age < TRACE_RECORDER_DIR_NUM; ++age) {
        // Walks from the newest slot backwards; adding the ring size keeps the left side of % from
        // going negative. With 4 slots and currIndex 1 the order is 1, 0, 3, 2.
        const int32_t slot = (mgr->currIndex + TRACE_RECORDER_DIR_NUM - age) % TRACE_RECORDER_DIR_NUM;
        // The caller has a copy of the ring's entry, so only the path can match. A second file in
        // the same directory replaces the first one's note; RemoveDir then finds the directory not
        // empty and removes it recursively.
        if (mgr->dirList[slot] != nullptr && std::strcmp(mgr->dirList[slot]->dirPath, dir->dirPath) == 0) {
            (void)strcpy_s(mgr->eventFile[slot], sizeof(mgr->eventFile[slot]), path);
            return;
        }
    }
}

// The slot of the oldest entry nobody holds, counting from the oldest slot; -1 when all are held.
int32_t OldestUnheld(const TraceRecorderMgr* mgr, int32_t oldest)
{
    for (int32_t age = 0; age < TRACE_RECORDER_DIR_NUM; ++age) {
        const int32_t slot = (oldest + age) % TRACE_RECORDER_DIR_NUM;
        // Held entries are skipped, so a directory still being written is not the one chosen while
        // another can go.
        if (mgr->holds[slot] == 0) {
            return slot;
        }
    }
    return -1;
}

// Enters `dir` in the ring as its newest entry and evicts the oldest entry nobody holds, removing
// its directory unless a newer entry still names it. Held entries older than the evicted one move
// up one slot and stay the oldest. When every entry is held, the oldest leaves the ring with its
// directory kept on disk.
void EnterInRing(TraceRecorderMgr* mgr, TraceDirInfo* dir, bool held)
{
    (void)TraceLockGet(&mgr->lock);
    // The slot after the newest is the oldest one, since entries are placed in ring order.
    const int32_t slot = (mgr->currIndex + 1) % TRACE_RECORDER_DIR_NUM;
    const int32_t unheld = OldestUnheld(mgr, slot);
    const int32_t victim = unheld >= 0 ? unheld : slot;
    TraceDirInfo* old = mgr->dirList[victim];
    char oldFile[TRACE_FILE_PATH_LEN];
    // Saved now, because the shift below and the reset of the new slot overwrite the noted name.
    std::memcpy(oldFile, mgr->eventFile[victim], sizeof(oldFile));
    // Closes the gap at `victim` by moving the older, held entries up, which frees `slot`. With 4
    // slots, currIndex 1, slots 2 and 3 held and slot 0 not: `slot` is 2 and `victim` 0, so 3
    // moves to 0 and 2 moves to 3. The new entry takes 2, and the next request starts at 3, the
    // oldest held one. When `victim` equals `slot` nothing moves.
    for (int32_t to = victim; to != slot;) {
        const int32_t from = (to + TRACE_RECORDER_DIR_NUM - 1) % TRACE_RECORDER_DIR_NUM;
        mgr->dirList[to] = mgr->dirList[from];
        mgr->holds[to] = mgr->holds[from];
        std::memcpy(mgr->eventFile[to], mgr->eventFile[from], sizeof(mgr->eventFile[to]));
        to = from;
    }
    // Entry, hold count, noted file and index change together under the lock, since the searches
    // by path read them as one state.
    mgr->dirList[slot] = dir;
    mgr->holds[slot] = held ? 1 : 0;
    mgr->eventFile[slot][0] = '\0';
    mgr->currIndex = slot;
    if (old != nullptr && unheld < 0) {
        TRACE_LOGW("every kept dir is still being written, dir %s stays and leaves the ring.", old->dirPath);
    } else if (old != nullptr && !NamedInRing(mgr, old->dirPath)) {
        int32_t ret = RemoveDir(old->dirPath, oldFile);
        if (ret != 0) {
            TRACE_LOGW("remove dir %s failed, ret=%d.", old->dirPath, ret);
        } else {
            TRACE_LOGI("remove dir %s successs.", old->dirPath);
        }
    }
    (void)TraceLockRelease(&mgr->lock);
    // No ring slot points to `old` any more, so it can be freed outside the lock.
    TraceFree(old);
}

// Shared body of the plain and the held request. On success the ring owns one TraceDirInfo and the
// caller owns the returned copy; on failure both are freed and null is returned.
TraceDirInfo* GetDir(const char* timeStr, uint32_t timeStrLen, int32_t pid, const char* tracerName, bool held)
{
    TraceRecorderMgr* mgr = g_recorderMgr;
    if (mgr == nullptr) {
        TRACE_LOGE("recorder has not been inited.");
        return nullptr;
    }
    // The length is only tested for zero. The time string is later formatted with %s, so it must
    // be null-terminated.
    if (timeStr == nullptr || tracerName == nullptr || timeStrLen == 0) {
        TRACE_LOG_NULL_PTR(timeStr == nullptr || timeStrLen == 0 ? "timeStr" : "tracerName");
        return nullptr;
    }
    // The device trace client passes device-supplied event names here.
    if (!TraceRecorderIsPlainName(tracerName)) {
        TRACE_LOGE("invalid dir name [%s].", tracerName);
        return nullptr;
    }
    auto* dir = static_cast<TraceDirInfo*>(TraceMalloc(sizeof(TraceDirInfo)));
    // Allocated before any directory is made, so running out of memory leaves nothing on disk. The
    // caller needs its own copy, filled before EnterInRing: once the entry is in the ring, another
    // thread's request may evict and free it.
    auto* copy = static_cast<TraceDirInfo*>(TraceMalloc(sizeof(TraceDirInfo)));
    if (dir == nullptr || copy == nullptr) {
        TRACE_LOGE("create dir failed.");
        TraceFree(dir);
        TraceFree(copy);
        return nullptr;
    }
    if (MakeEventDir(dir, mgr->rootPath, timeStr, pid, tracerName) != TRACE_SUCCESS) {
        // Freeing and logging may change errno, so the cause of the failure is kept and set again
        // for the caller.
        const int32_t err = TraceGetErrorCode();
        TraceFree(dir);
        TraceFree(copy);
        errno = err;
        return nullptr;
    }
    *copy = *dir;
    EnterInRing(mgr, dir, held);
    return copy;
}

// Writes `*fd` only on success; the caller then owns the descriptor and has to close it.
TraStatus OpenFile(const char* path, int32_t* fd)
{
    int32_t opened = TraceOpen(path, TRACE_FILE_FLAGS, TRACE_FILE_MODE);
    if (opened < 0) {
        TraceErrText err = TraceGetErrText();
        TRACE_LOGE("open file failed, file=%s, strerr=%s.", path, err.text);
        return TRACE_FAILURE;
    }
    *fd = opened;
    return TRACE_SUCCESS;
}

bool CheckFileArgs(const void* info, const TraceDirInfo* dir, const int32_t* fd)
{
    if (info == nullptr) {
        TRACE_LOG_NULL_PTR("info");
        return false;
    }
    if (dir == nullptr) {
        TRACE_LOG_NULL_PTR("dir");
        return false;
    }
    if (fd == nullptr) {
        TRACE_LOG_NULL_PTR("fd");
        return false;
    }
    return true;
}

// The device chooses event names and times; neither may lead the file out of its directory.
bool IsPlainFileNamePart(const char* part)
{
    // The limit applies to each part alone: a part of 255 characters passes and one of 256 is
    // refused. The plain-name test comes first because it also rejects null, which strlen must not
    // get.
    return TraceRecorderIsPlainName(part) && std::strlen(part) <= static_cast<size_t>(kEventFileNameMax);
}

bool CheckTracerFileName(const TraceRecorderInfo* info)
{
    if (!TraceRecorderIsTracerFileName(info)) {
        TRACE_LOGE("invalid tracer file name, tracer=%s, obj=%s.", info->tracerName != nullptr ? info->tracerName : "",
                   info->objName != nullptr ? info->objName : "");
        return false;
    }
    return true;
}

}  // namespace

// A name that passes stays a single path component below its parent, which is what GetDir and
// EventFilePath rely on when they put it into a path.
bool TraceRecorderIsPlainName(const char* name)
{
    if (name == nullptr || name[0] == '\0') {
        return false;
    }
    // Refuses exactly "." and "..". Names such as ".a" or "..." pass, because a further character
    // follows where the terminator is expected.
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
        return false;
    }
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p == '/') {
            return false;
        }
    }
    return true;
}

// Both MakeLevel and MakeEventDir create through this call, so each level gets the same mode and
// the owner given by the trace attributes.
TraStatus TraceRecorderMkdir(const char* path)
{
    return TraceMkdir(path, TRACE_DIR_MODE, TraceAttrGetUid(), TraceAttrGetGid());
}

TraStatus TraceRecorderInit(void)
{
    auto* mgr = static_cast<TraceRecorderMgr*>(TraceMalloc(sizeof(TraceRecorderMgr)));
    if (mgr == nullptr) {
        TRACE_LOGE("init recorder mgr failed.");
        return TRACE_FAILURE;
    }
    TraStatus ret = InitRootPath(mgr);
    if (ret == TRACE_SUCCESS) {
        ret = TraceLockInit(&mgr->lock);
    }
    // Covers a failed root path and a failed lock alike. g_recorderMgr has not been set yet, so
    // the manager can simply be freed.
    if (ret != TRACE_SUCCESS) {
        TraceFree(mgr);
        TRACE_LOGE("init file root path failed, ret=%d.", ret);
        return TRACE_FAILURE;
    }
    // The first directory goes into the slot after this one: with 4 slots they fill in the order
    // 1, 2, 3, 0.
    mgr->currIndex = 0;
    // The root is worked out anew on each start and may differ from the previous one, so its
    // parents cannot be taken as made.
    g_parentsMade.store(false, std::memory_order_relaxed);
    g_recorderMgr = mgr;
    return TRACE_SUCCESS;
}

// Frees the ring's entries but leaves their directories on disk. Copies that callers hold are
// separate allocations and remain theirs to free.
void TraceRecorderExit(void)
{
    TraceRecorderMgr* mgr = g_recorderMgr;
    if (mgr == nullptr) {
        return;
    }
    g_recorderMgr = nullptr;
    for (TraceDirInfo*& dir : mgr->dirList) {
        TraceFree(dir);
        dir = nullptr;
    }
    (void)TraceLockDestroy(&mgr->lock);
    TraceFree(mgr);
}

// A lock held by another thread at fork() would stay held in the child, where that thread does not
// exist. Taken here, it belongs to the forking thread, which gives it back through
// TraceRecorderForkUnlock.
void TraceRecorderForkLock()
{
    TraceRecorderMgr* mgr = g_recorderMgr;
    if (mgr != nullptr) {
        (void)TraceLockGet(&mgr->lock);
    }
}

void TraceRecorderForkUnlock()
{
    TraceRecorderMgr* mgr = g_recorderMgr;
    if (mgr != nullptr) {
        (void)TraceLockRelease(&mgr->lock);
    }
}

// Points into the manager, so the string is valid only until TraceRecorderExit.
const char* TraceRecorderGetRoot(void)
{
    return g_recorderMgr != nullptr ? g_recorderMgr->rootPath : nullptr;
}

// The entry is not held: later requests may evict it and remove the directory while the caller
// still uses the path. TraceRecorderGetHeldDir is for callers that write over a longer time.
TraceDirInfo* TraceRecorderGetDir(const char* timeStr, uint32_t timeStrLen, int32_t pid, const char* tracerName)
{
    return GetDir(timeStr, timeStrLen, pid, tracerName, false);
}

// Needs a matching TraceRecorderReleaseDir. An entry left held is never chosen by OldestUnheld,
// and once all entries are held, the oldest leaves the ring with its directory still on disk.
TraceDirInfo* TraceRecorderGetHeldDir(const char* timeStr, uint32_t timeStrLen, int32_t pid, const char* tracerName)
{
    return GetDir(timeStr, timeStrLen, pid, tracerName, true);
}

// For copies from TraceRecorderGetHeldDir. Entries are matched by path alone, so passing a copy
// that was not held could end another caller's hold on the same directory. The copy is freed even
// when the recorder has already exited.
void TraceRecorderReleaseDir(const TraceDirInfo* dir)
{
    TraceRecorderMgr* mgr = g_recorderMgr;
    if (dir == nullptr) {
        return;
    }
    if (mgr != nullptr) {
        TraceLockGuard guard(&mgr->lock);
        // The newest held entry of that path; none when it has left the ring meanwhile.
        for (int32_t age = 0; age < TRACE_RECORDER_DIR_NUM; ++age) {
            const int32_t slot = (mgr->currIndex + TRACE_RECORDER_DIR_NUM - age) % TRACE_RECORDER_DIR_NUM;
            // The count is tested first because a held slot is known to have an entry, while an
            // unused slot has no path to compare. If several held entries share the path, it does
            // not matter which is lowered: NamedInRing keeps the directory while another entry
            // names it.
            if (mgr->holds[slot] > 0 && std::strcmp(mgr->dirList[slot]->dirPath, dir->dirPath) == 0) {
                --mgr->holds[slot];
                break;
            }
        }
    }
    TraceFree(const_cast<TraceDirInfo*>(dir));
}

TraStatus TraceRecorderGetFd(const TraceRecorderInfo* info, const TraceDirInfo* dir, int32_t* fd)
{
    char path[TRACE_FILE_PATH_LEN];
    return TraceRecorderGetFdPath(info, dir, fd, path);
}

// `path` must have room for TRACE_FILE_PATH_LEN bytes. Only the return value tells whether a file
// was opened: if the name check or the open fails after formatting, the path stays in the buffer.
TraStatus TraceRecorderGetFdPath(const TraceRecorderInfo* info, const TraceDirInfo* dir, int32_t* fd, char* path)
{
    if (path == nullptr) {
        TRACE_LOG_NULL_PTR("path");
        return TRACE_FAILURE;
    }
    path[0] = '\0';
    if (!CheckFileArgs(info, dir, fd)) {
        return TRACE_FAILURE;
    }
    // Missing names cannot be formatted; a path too long for the buffer is refused as such before
    // its name is judged.
    if ((info->tracerName == nullptr || info->objName == nullptr || info->suffix == nullptr) &&
        !CheckTracerFileName(info)) {
        return TRACE_FAILURE;
    }
    // Tracer "a", object "b" and suffix ".txt" give "a_tracer_b.txt" in the directory.
    int ret = snprintf_s(path, TRACE_FILE_PATH_LEN, TRACE_FILE_PATH_LEN - 1U, "%s/%s_tracer_%s%s", dir->dirPath,
                         info->tracerName, info->objName, info->suffix);
    if (ret < 0) {
        TraceErrText err = TraceGetErrText();
        TRACE_LOGE("snprintf_s file path failed, ret=%d, strerr=%s.", ret, err.text);
        return TRACE_FAILURE;
    }
    if (!CheckTracerFileName(info)) {
        return TRACE_FAILURE;
    }
    return OpenFile(path, fd);
}

namespace {

// The path of the event file that `info` names in `dir`.
TraStatus EventFilePath(const TraceFileInfo* info, const TraceDirInfo* dir, char (&path)[TRACE_FILE_PATH_LEN])
{
    if (!IsPlainFileNamePart(info->eventName) || !IsPlainFileNamePart(info->eventTime)) {
        TRACE_LOGE("invalid event file name, event=%s, time=%s.", info->eventName != nullptr ? info->eventName : "",
                   info->eventTime != nullptr ? info->eventTime : "");
        return TRACE_FAILURE;
    }
    // Event "ev", devPid 7 and time "t1" give "ev_7_t1.txt" in the directory.
    int ret = snprintf_s(path, sizeof(path), sizeof(path) - 1, "%s/%s_%d_%s%s", dir->dirPath, info->eventName,
                         info->devPid, info->eventTime, ".txt");
    if (ret < 0) {
        TraceErrText err = TraceGetErrText();
        TRACE_LOGE("snprintf_s file path failed, ret=%d, strerr=%s.", ret, err.text);
        return TRACE_FAILURE;
    }
    return TRACE_SUCCESS;
}

}  // namespace

TraStatus TraceRecorderGetEventFd(const TraceFileInfo* info, const TraceDirInfo* dir, int32_t* fd)
{
    if (!CheckFileArgs(info, dir, fd)) {
        return TRACE_FAILURE;
    }
    char path[TRACE_FILE_PATH_LEN] = {};
    if (EventFilePath(info, dir, path) != TRACE_SUCCESS) {
        return TRACE_FAILURE;
    }
    if (OpenFile(path, fd) != TRACE_SUCCESS) {
        return TRACE_FAILURE;
    }
    // Noted only after the open succeeded, so that eviction does not try to unlink a file that was
    // never created.
    NoteEventFile(dir, path);
    TRACE_LOGI("open file %s.", path);
    return TRACE_SUCCESS;
}

TraStatus TraceRecorderRemoveEventFile(const TraceDirInfo* dir, int32_t fd)
{
    struct stat open {};
    // Takes the identity of the open file before searching. The descriptor is only read here and
    // stays open, so closing it remains the caller's task.
    DIR* entries = dir != nullptr && fstat(fd, &open) == 0 ? opendir(dir->dirPath) : nullptr;
    if (entries == nullptr) {
        TraceErrText err = TraceGetErrText();
        TRACE_LOGE("remove event file failed, no directory or file to look for, strerr=%s.", err.text);
        return TRACE_FAILURE;
    }
    // By what is open, not by a name: a file may carry the name of an earlier message than the
    // caller's.
    TraStatus ret = TRACE_FAILURE;
    while (const dirent* entry = readdir(entries)) {
        struct stat named {};
        // Device and inode number together identify a file. Names are looked up relative to the
        // open directory, and a symbolic link is examined as itself, so a link to the file does
        // not count as a match.
        if (fstatat(dirfd(entries), entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(named.st_mode) &&
            named.st_dev == open.st_dev && named.st_ino == open.st_ino) {
            ret = unlinkat(dirfd(entries), entry->d_name, 0) == 0 ? TRACE_SUCCESS : TRACE_FAILURE;
            break;
        }
    }
    if (ret != TRACE_SUCCESS) {
        TraceErrText err = TraceGetErrText();
        TRACE_LOGE("remove event file failed, dir=%s, strerr=%s.", dir->dirPath, err.text);
    }
    closedir(entries);
    return ret;
}

TraStatus TraceRecorderWrite(int32_t fd, const char* msg, uint32_t len)
{
    if (msg == nullptr) {
        return TRACE_FAILURE;
    }
    int32_t written = zqWrite(fd, msg, len);
    // One write call without a retry: if 60 of 100 bytes are written, the result is a failure
    // although those 60 are in the file. The sign is tested before the cast, which would turn -1
    // into 4294967295.
    return written >= 0 && static_cast<uint32_t>(written) == len ? TRACE_SUCCESS : TRACE_FAILURE;
}
