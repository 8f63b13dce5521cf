#ifndef VTRACE_UTILS_TRACE_SYSTEM_H
#define VTRACE_UTILS_TRACE_SYSTEM_H

// Allocation, files, directories, environment and threads. TraceMkdir with a non-NULL path,
// TraceOpen, TraceAccess, TraceRaise, TraceGetPid and TraceGetTid are async-signal-safe.

#include "utrace/trace_types.h"
#include "zqos/zqos.h"

#include <sys/types.h>

// Error number and its system text, for error records.
struct TraceErrText {
    int32_t code;
    char text[128];
};
TraceErrText TraceGetErrText();

extern "C" {
TRACE_EXPORT void* TraceMalloc(size_t size);
TRACE_EXPORT void TraceFree(void* ptr);
TRACE_EXPORT TraStatus TraceMkdir(const char* path, mode_t mode, uid_t uid, gid_t gid);
TRACE_EXPORT TraStatus TraceGetEnvString(const char* name, char* buf, uint32_t len);
TRACE_EXPORT TraStatus TraceStrToInt(const char* str, int32_t* num);
TRACE_EXPORT void TraceClose(int32_t* fd);

TRACE_EXPORT int32_t TraceGetErrorCode(void);
TRACE_EXPORT int32_t TraceGetPid(void);
// Kernel thread id of the caller.
TRACE_EXPORT long TraceGetTid(void);
TRACE_EXPORT int32_t TraceRaise(int32_t sig);
TRACE_EXPORT int32_t TraceChmod(const char* path, mode_t mode);
TRACE_EXPORT int32_t TraceChown(const char* path, uid_t uid, gid_t gid);
TRACE_EXPORT int32_t TraceRmdir(const char* path);
TRACE_EXPORT int32_t TraceOpen(const char* path, int32_t flags, mode_t mode);
TRACE_EXPORT int32_t TraceRealPath(const char* path, char* buf, int32_t len);
TRACE_EXPORT int32_t TraceAccess(const char* path, int32_t mode);
TRACE_EXPORT int32_t TraceCreateTaskWithThreadAttr(zqThread* thread, const zqUserBlock_t* userBlock,
                                                   const zqThreadAttr* attr);
TRACE_EXPORT int32_t TraceJoinTask(zqThread* thread);
TRACE_EXPORT int32_t TraceSetThreadName(const char* name);
}

#endif
