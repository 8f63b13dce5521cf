// Files and directories.
#include "zqos/zqos.h"
#include "zqos/zqos_control.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Declared ahead because RemoveEntry and RemoveContents call each other, going one directory level
// deeper each round.
int RemoveEntry(int parentFd, const char* name);

// Empties the directory open as `dirFd` (consumed), entry by entry, relative to the directory
// itself so that no path is looked up through a symbolic link.
int RemoveContents(int dirFd)
{
    // On success the stream owns dirFd and closedir below closes it; on failure the descriptor
    // still belongs to this function and is closed here.
    DIR* dir = fdopendir(dirFd);
    if (dir == nullptr) {
        close(dirFd);
        return -1;
    }
    int rc = 0;
    while (struct dirent* entry = readdir(dir)) {
        // readdir also lists the directory itself and its parent; without this skip the recursion
        // would climb out of the tree.
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        // An entry that cannot be removed does not end the loop: its siblings are still tried, and
        // the -1 makes RemoveEntry leave this directory in place.
        if (RemoveEntry(dirfd(dir), entry->d_name) != 0) {
            rc = -1;
        }
    }
    // closedir may change errno, which callers read for the reason of a failure, so the value is
    // carried across the call.
    int saved = errno;
    closedir(dir);
    errno = saved;
    return rc;
}

int RemoveEntry(int parentFd, const char* name)
{
    struct stat st;
    // With AT_SYMLINK_NOFOLLOW a link to a directory shows as a link, so the branch below unlinks
    // the link and leaves its target alone.
    if (fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return -1;
    }
    if (!S_ISDIR(st.st_mode)) {
        return unlinkat(parentFd, name, 0);
    }
    // O_DIRECTORY and O_NOFOLLOW make the open fail if the name has become a file or a link since
    // fstatat looked at it.
    int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    // The contents go first because AT_REMOVEDIR only removes an empty directory. RemoveContents
    // closes fd on success and failure alike, so no close follows.
    if (RemoveContents(fd) != 0) {
        return -1;
    }
    return unlinkat(parentFd, name, AT_REMOVEDIR);
}

// What a test chose the file functions to answer instead of the file system.
struct FileAnswers {
    std::mutex mutex;
    bool diskFails = false;
    // Empty means the real file system is asked, unless diskFails is set.
    std::optional<uint64_t> diskFree;
};

// zqWrite's answers are atomics, not the mutex: zqWrite stays async-signal-safe.
std::atomic<int32_t> g_writeResult{0};
std::atomic<int> g_writeTimes{0};
std::atomic<unsigned long> g_writeCalls{0};
// Bytes that zqWrite may still write in all, or kNoRoomLimit.
constexpr int64_t kNoRoomLimit = -1;
std::atomic<int64_t> g_writeRoom{kNoRoomLimit};
std::atomic<void (*)()> g_writeHook{nullptr};

// A chosen zqAccess2 answer, or kRealAccess. An atomic, not the mutex: zqAccess2 stays
// async-signal-safe.
constexpr int32_t kRealAccess = 1;
std::atomic<int32_t> g_accessAnswer{kRealAccess};

// An atomic, not the mutex: zqOpen2 stays async-signal-safe.
std::atomic<bool> g_unnamedRefused{false};

// Never destroyed: files may be written while the process exits.
FileAnswers& Answers()
{
    static FileAnswers* answers = new FileAnswers();
    return *answers;
}

// A chosen answer for the next zqWrite, if any.
std::optional<int32_t> TakeWriteAnswer()
{
    // Counts the call whether or not a chosen answer is waiting.
    g_writeCalls.fetch_add(1, std::memory_order_relaxed);
    int times = g_writeTimes.load(std::memory_order_relaxed);
    while (times > 0) {
        // A failed exchange reloads `times`, so the loop retries with the current count. With 2
        // answers left and three threads writing at once, two take an answer and the third goes on
        // to the room check.
        if (g_writeTimes.compare_exchange_weak(times, times - 1, std::memory_order_acq_rel)) {
            return g_writeResult.load(std::memory_order_acquire);
        }
    }
    return std::nullopt;
}

// How many of `len` bytes fit into the room left, taken from it; `len` without a limit.
uint32_t TakeRoom(uint32_t len)
{
    int64_t room = g_writeRoom.load(std::memory_order_relaxed);
    while (room != kNoRoomLimit) {
        // With 10 bytes of room, a request for 4 gets 4 and leaves 6, the next for 8 gets 6 and
        // leaves 0, and a further one gets 0, which zqWrite turns into ENOSPC.
        const int64_t take = std::min<int64_t>(room, len);
        if (g_writeRoom.compare_exchange_weak(room, room - take, std::memory_order_relaxed)) {
            return static_cast<uint32_t>(take);
        }
    }
    return len;
}

}  // namespace

namespace zqos_standin {

void SetWriteAnswer(int32_t result, int times)
{
    // The result is stored before the count, so a writer that takes an answer from the new count
    // also sees the new result.
    g_writeResult.store(result, std::memory_order_release);
    g_writeTimes.store(times, std::memory_order_release);
}

unsigned long WriteCalls()
{
    return g_writeCalls.load(std::memory_order_relaxed);
}

void SetWriteRoom(uint64_t bytes)
{
    // The clamp keeps large values from turning negative: UINT64_MAX cast directly would become
    // -1, which is kNoRoomLimit.
    g_writeRoom.store(static_cast<int64_t>(std::min<uint64_t>(bytes, INT64_MAX)), std::memory_order_relaxed);
}

void SetWriteHook(void (*hook)())
{
    g_writeHook.store(hook, std::memory_order_release);
}

void SetAccessAnswer(int32_t result)
{
    g_accessAnswer.store(result, std::memory_order_relaxed);
}

void SetDiskFree(uint64_t freeBytes)
{
    FileAnswers& a = Answers();
    std::lock_guard<std::mutex> lock(a.mutex);
    // A failure chosen earlier has to be cleared, since zqGetDiskFreeSpace checks diskFails before
    // diskFree.
    a.diskFails = false;
    a.diskFree = freeBytes;
}

void SetDiskFreeFails()
{
    FileAnswers& a = Answers();
    std::lock_guard<std::mutex> lock(a.mutex);
    a.diskFails = true;
}

void SetUnnamedFilesRefused(bool refused)
{
    g_unnamedRefused.store(refused, std::memory_order_relaxed);
}

void ResetFileAnswers()
{
    FileAnswers& a = Answers();
    std::lock_guard<std::mutex> lock(a.mutex);
    // A count of zero is enough to retire the chosen answer; g_writeResult keeps its old value but
    // is not read until SetWriteAnswer sets a new count.
    g_writeTimes.store(0, std::memory_order_release);
    g_writeCalls.store(0, std::memory_order_relaxed);
    g_writeRoom.store(kNoRoomLimit, std::memory_order_relaxed);
    g_writeHook.store(nullptr, std::memory_order_release);
    g_accessAnswer.store(kRealAccess, std::memory_order_relaxed);
    g_unnamedRefused.store(false, std::memory_order_relaxed);
    a.diskFails = false;
    a.diskFree.reset();
}

}  // namespace zqos_standin

extern "C" {

int32_t zqRmdir(const char* pathName)
{
    if (pathName == nullptr) {
        return ZQ_INVALID_PARAM;
    }
    struct stat st;
    if (lstat(pathName, &st) != 0) {
        return ZQ_ERROR;
    }
    // lstat does not follow a final link, so a link to a directory is refused here like a plain
    // file. errno is set by hand because lstat itself succeeded.
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return ZQ_ERROR;
    }
    return RemoveEntry(AT_FDCWD, pathName) == 0 ? ZQ_SUCCESS : ZQ_ERROR;
}

int32_t zqRealPath(const char* path, char* realPath, int32_t realPathLen)
{
    // realpath is not told the buffer's size and may fill PATH_MAX bytes, so a smaller buffer is
    // refused even when the result would be short.
    if (path == nullptr || realPath == nullptr || realPathLen < PATH_MAX) {
        return ZQ_INVALID_PARAM;
    }
    return realpath(path, realPath) != nullptr ? ZQ_SUCCESS : ZQ_ERROR;
}

int32_t zqAccess2(const char* pathName, int32_t mode)
{
    if (pathName == nullptr) {
        return ZQ_INVALID_PARAM;
    }
    int32_t chosen = g_accessAnswer.load(std::memory_order_relaxed);
    // kRealAccess is 1, which is none of the ZQ_ result codes, so 0 can still be chosen as a
    // success answer.
    if (chosen != kRealAccess) {
        if (chosen == ZQ_ERROR) {
            errno = ENOENT;
        }
        return chosen;
    }
    return access(pathName, mode) == 0 ? ZQ_SUCCESS : ZQ_ERROR;
}

int32_t zqOpen2(const char* pathName, int32_t flags, mode_t mode)
{
    if (pathName == nullptr) {
        return ZQ_INVALID_PARAM;
    }
    // Relaxed: a test sets it before the open it steers.
    if ((flags & O_TMPFILE) == O_TMPFILE && g_unnamedRefused.load(std::memory_order_relaxed)) {
        // O_TMPFILE includes the O_DIRECTORY bit, so the condition compares the whole mask; an
        // ordinary directory open is not refused.
        errno = EOPNOTSUPP;
        return ZQ_ERROR;
    }
    int fd = open(pathName, flags, mode);
    return fd >= 0 ? fd : ZQ_ERROR;
}

int32_t zqClose(int32_t fd)
{
    return close(fd) == 0 ? ZQ_SUCCESS : ZQ_ERROR;
}

int32_t zqRead(int32_t fd, void* buf, uint32_t bufLen)
{
    if (buf == nullptr) {
        return ZQ_INVALID_PARAM;
    }
    ssize_t n = read(fd, buf, bufLen);
    return n >= 0 ? static_cast<int32_t>(n) : ZQ_ERROR;
}

int32_t zqWrite(int32_t fd, const void* buf, uint32_t bufLen)
{
    if (buf == nullptr) {
        return ZQ_INVALID_PARAM;
    }
    // The hook runs before an answer or room is taken, so it also sees writes that end without
    // reaching the file. It stays set while it runs: a hook that calls zqWrite enters itself
    // again.
    if (void (*hook)() = g_writeHook.load(std::memory_order_acquire)) {
        hook();
    }
    // A chosen answer comes before the room check and uses up no room.
    if (std::optional<int32_t> chosen = TakeWriteAnswer()) {
        if (*chosen == ZQ_ERROR) {
            errno = EIO;
        }
        return *chosen;
    }
    const uint32_t room = TakeRoom(bufLen);
    // A request for zero bytes also gets zero room but is not a full disk, so it goes on to write.
    if (room == 0 && bufLen != 0) {
        errno = ENOSPC;
        return ZQ_ERROR;
    }
    ssize_t n = write(fd, buf, room);
    return n >= 0 ? static_cast<int32_t>(n) : ZQ_ERROR;
}

int64_t zqLseek(int32_t fd, int64_t offset, int32_t whence)
{
    off_t at = lseek(fd, static_cast<off_t>(offset), whence);
    return at >= 0 ? static_cast<int64_t>(at) : ZQ_ERROR;
}

int32_t zqMkdir(const char* pathName, mode_t mode)
{
    if (pathName == nullptr) {
        return ZQ_INVALID_PARAM;
    }
    return mkdir(pathName, mode) == 0 ? ZQ_SUCCESS : ZQ_ERROR;
}

int32_t zqGetDiskFreeSpace(const char* path, zqDiskSize* diskSize)
{
    if (path == nullptr || diskSize == nullptr) {
        return ZQ_INVALID_PARAM;
    }
    {
        // The inner block releases the mutex before statvfs, so a slow file system does not hold
        // up the setters.
        FileAnswers& a = Answers();
        std::lock_guard<std::mutex> lock(a.mutex);
        if (a.diskFails) {
            errno = EIO;
            return ZQ_ERROR;
        }
        if (a.diskFree) {
            *diskSize = zqDiskSize{*a.diskFree, *a.diskFree, *a.diskFree};
            return ZQ_SUCCESS;
        }
    }
    struct statvfs vfs;
    if (statvfs(path, &vfs) != 0) {
        return ZQ_ERROR;
    }
    // statvfs counts blocks in units of f_frsize: 1000 blocks of 4096 give 4096000 bytes. The
    // 64-bit unit keeps the products from being computed in a narrower type.
    uint64_t unit = vfs.f_frsize;
    *diskSize = zqDiskSize{vfs.f_blocks * unit, vfs.f_bfree * unit, vfs.f_bavail * unit};
    return ZQ_SUCCESS;
}

}
