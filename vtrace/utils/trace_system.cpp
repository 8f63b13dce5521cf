/*
 * Thin layer over the C library and the platform layer for memory, directories, environment, files
 * and threads. Most functions pass a call straight on and return its result unchanged; the ones
 * with rules of their own are allocation, directory creation, environment lookup, number parsing
 * and closing.
 */
#include "utils/trace_system.h"

#include "cbnd/cbnd.h"
#include "utrace/util/trace_log.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

TraceErrText TraceGetErrText()
{
    TraceErrText err;
    // The code is read before anything else here can change it; for the same reason callers need
    // to call this right after the failure.
    err.code = zqGetErrorCode();
    zqGetErrorStr(err.code, err.text, sizeof(err.text));
    return err;
}

void* TraceMalloc(size_t size)
{
    if (size == 0) {
        TRACE_LOGE("size is 0.");
        return nullptr;
    }
    // calloc hands out zeroed memory, so callers get a block with every byte 0; it goes back
    // through TraceFree.
    void* block = std::calloc(1, size);
    if (block == nullptr) {
        TRACE_LOGE("malloc failed, size=%zu.", size);
    }
    return block;
}

void TraceFree(void* ptr)
{
    if (ptr != nullptr) {
        std::free(ptr);
    }
}

// Creates one directory level, then makes mode and owner match the request. Past the null check it
// uses only mkdir, stat, chmod and chown and logs nothing, which use in signal handlers depends
// on. If a later step fails, the new directory stays on disk.
TraStatus TraceMkdir(const char* path, mode_t mode, uid_t uid, gid_t gid)
{
    if (path == nullptr) {
        TRACE_LOG_NULL_PTR("dirPath");
        return TRACE_FAILURE;
    }
    if (mkdir(path, mode) != 0) {
        // An existing directory is left as it is; a concurrent creator may have won the race.
        return errno == EEXIST ? TRACE_SUCCESS : TRACE_FAILURE;
    }
    // The creation mask or a set-group-id parent may have changed what was asked.
    struct stat made;
    if (stat(path, &made) != 0) {
        return TRACE_FAILURE;
    }
    // The mask takes in the set-id and sticky bits: with 0750 asked for under a set-group-id
    // parent, the result may be 02750, which differs and leads to the chmod.
    if ((made.st_mode & 07777) != mode && TraceChmod(path, mode) != 0) {
        return TRACE_FAILURE;
    }
    if ((made.st_uid != uid || made.st_gid != gid) && TraceChown(path, uid, gid) != 0) {
        return TRACE_FAILURE;
    }
    return TRACE_SUCCESS;
}

TraStatus TraceGetEnvString(const char* name, char* buf, uint32_t len)
{
    if (name == nullptr) {
        TRACE_LOG_NULL_PTR("envName");
        return TRACE_FAILURE;
    }
    if (buf == nullptr) {
        TRACE_LOG_NULL_PTR("buf");
        return TRACE_FAILURE;
    }
    // Set-user-id and file-capability processes do not take their configuration from the caller.
    const char* value = secure_getenv(name);
    if (value == nullptr || value[0] == '\0' || std::strlen(value) > len) {
        TRACE_LOGW("env %s is null.", name);
        return TRACE_FAILURE;
    }
    errno_t rc = strcpy_s(buf, len, value);
    if (rc != CBND_EOK) {
        TraceErrText err = TraceGetErrText();
        TRACE_LOGE("strcpy env string failed, ret=%d, strerr=%s.", rc, err.text);
        return TRACE_FAILURE;
    }
    return TRACE_SUCCESS;
}

TraStatus TraceStrToInt(const char* str, int32_t* num)
{
    if (str == nullptr || num == nullptr) {
        return TRACE_FAILURE;
    }
    // strtol sets errno only on failure, so an old ERANGE would otherwise make a genuine LONG_MAX
    // look like an overflow.
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(str, &end, 10);
    // Rejects text with no digits and text with anything after them, such as 12ab.
    if (end == str || *end != '\0') {
        return TRACE_FAILURE;
    }
    if ((value == LONG_MIN || value == LONG_MAX) && errno == ERANGE) {
        return TRACE_FAILURE;
    }
    if (value >= INT32_MIN && value <= INT32_MAX) {
        *num = static_cast<int32_t>(value);
    }
    return TRACE_SUCCESS;
}

void TraceClose(int32_t* fd)
{
    // 0 is a valid descriptor, so only negative values mean closed; storing -1 afterwards makes a
    // second call do nothing.
    if (fd != nullptr && *fd >= 0) {
        close(*fd);
        *fd = -1;
    }
}

int32_t TraceGetErrorCode(void)
{
    return zqGetErrorCode();
}

int32_t TraceGetPid(void)
{
    return zqGetPid();
}

long TraceGetTid(void)
{
    return syscall(SYS_gettid);
}

int32_t TraceRaise(int32_t sig)
{
    return raise(sig);
}

int32_t TraceChmod(const char* path, mode_t mode)
{
    return chmod(path, mode);
}

int32_t TraceChown(const char* path, uid_t uid, gid_t gid)
{
    return chown(path, uid, gid);
}

int32_t TraceRmdir(const char* path)
{
    return zqRmdir(path);
}

int32_t TraceOpen(const char* path, int32_t flags, mode_t mode)
{
    return open(path, flags, mode);
}

int32_t TraceRealPath(const char* path, char* buf, int32_t len)
{
    return zqRealPath(path, buf, len);
}

int32_t TraceAccess(const char* path, int32_t mode)
{
    return zqAccess2(path, mode);
}

int32_t TraceCreateTaskWithThreadAttr(zqThread* thread, const zqUserBlock_t* userBlock, const zqThreadAttr* attr)
{
    return zqCreateTaskWithThreadAttr(thread, userBlock, attr);
}

int32_t TraceJoinTask(zqThread* thread)
{
    return zqJoinTask(thread);
}

int32_t TraceSetThreadName(const char* name)
{
    return zqSetCurrentThreadName(name);
}
