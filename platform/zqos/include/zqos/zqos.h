#ifndef ZQOS_ZQOS_H
#define ZQOS_ZQOS_H

// OS abstraction: thin wrappers over POSIX. Results are ZQ_SUCCESS or ZQ_ERROR (ZQ_INVALID_PARAM
// for a NULL argument) with errno left as the failing call set it, so zqGetErrorCode reports it.
// The mutex, pid, access, open and rmdir wrappers call only async-signal-safe functions.

#include <pthread.h>
#include <stdint.h>
#include <sys/types.h>
#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZQ_SUCCESS 0
#define ZQ_ERROR (-1)
#define ZQ_INVALID_PARAM (-2)

typedef pthread_mutex_t zqMutex_t;
typedef pthread_t zqThread;

typedef void* (*zqUserProcFunc)(void* arg);

typedef struct {
    zqUserProcFunc procFunc;
    void* pulArg;
} zqUserBlock_t;

// detachFlag 0 makes a joinable thread. Priority, policy and stack size apply only when their
// flag is non-zero; otherwise the thread inherits its creator's scheduling and gets the system's
// default stack.
typedef struct {
    int32_t detachFlag;
    int32_t priorityFlag;
    int32_t priority;
    int32_t policyFlag;
    int32_t policy;
    int32_t stackFlag;
    uint32_t stackSize;
} zqThreadAttr;

int32_t zqMutexInit(zqMutex_t* mutex);
int32_t zqMutexDestroy(zqMutex_t* mutex);
int32_t zqMutexLock(zqMutex_t* mutex);
int32_t zqMutexUnLock(zqMutex_t* mutex);

int32_t zqLocalTimeR(const time_t* timep, struct tm* result);

// `mode` is passed to dlopen unchanged (1: lazy binding).
void* zqDlopen(const char* fileName, int32_t mode);
void* zqDlsym(void* handle, const char* funcName);
int32_t zqDlclose(void* handle);
// Text of the last dynamic-loading failure, or NULL.
const char* zqDlerror(void);

// The calling thread's last error number.
int32_t zqGetErrorCode(void);
// Text of error number `error` in `buf` (always terminated); returns `buf`.
char* zqGetErrorStr(int32_t error, char* buf, uint32_t size);

int32_t zqGetPid(void);

// Removes `pathName` and everything below it. Symbolic links are removed, never followed; a
// symbolic link given as `pathName` is refused (errno ENOTDIR).
int32_t zqRmdir(const char* pathName);
// Canonical absolute path of `path` into `realPath` (at least PATH_MAX bytes).
int32_t zqRealPath(const char* path, char* realPath, int32_t realPathLen);
int32_t zqAccess2(const char* pathName, int32_t mode);
// Descriptor, or ZQ_ERROR.
int32_t zqOpen2(const char* pathName, int32_t flags, mode_t mode);
int32_t zqClose(int32_t fd);
// Bytes read or written, or ZQ_ERROR.
int32_t zqRead(int32_t fd, void* buf, uint32_t bufLen);
int32_t zqWrite(int32_t fd, const void* buf, uint32_t bufLen);
// The new position, or ZQ_ERROR.
int64_t zqLseek(int32_t fd, int64_t offset, int32_t whence);
int32_t zqMkdir(const char* pathName, mode_t mode);

// Space of the file system holding a path, in bytes.
typedef struct {
    uint64_t totalSize;
    uint64_t freeSize;
    uint64_t availSize;
} zqDiskSize;
int32_t zqGetDiskFreeSpace(const char* path, zqDiskSize* diskSize);

int32_t zqCreateTaskWithThreadAttr(zqThread* threadHandle, const zqUserBlock_t* funcBlock,
                                   const zqThreadAttr* threadAttr);
int32_t zqJoinTask(zqThread* threadHandle);
// Names the calling thread (at most 15 characters are kept).
int32_t zqSetCurrentThreadName(const char* name);
int32_t zqSleep(uint32_t milliSecond);

#ifdef __cplusplus
}
#endif

#endif
