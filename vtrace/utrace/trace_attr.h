#ifndef VTRACE_UTRACE_TRACE_ATTR_H
#define VTRACE_UTRACE_TRACE_ATTR_H

// Process attributes, filled once by the loading thread: the platform the driver reports (only the
// host side, platform 1, traces), ids, the owner of created directories, the load time, the device
// flush timeout and the driver API version. Read by any thread afterwards without a lock.

#include "utils/trace_time.h"
#include "utrace/trace_types.h"

#define TRACE_PLATFORM_UNKNOWN 10000U
#define TRACE_PLATFORM_HOST 1U
#define TRACE_TIMEOUT_MAX 180000
// Device report start and stop need a driver newer than this.
#define TRACE_MIN_API_VERSION 0x72315U

typedef struct {
    uint32_t platform;
    int32_t pid;
    int32_t pgid;
    uint32_t uid;
    uint32_t gid;
    int32_t envTimeout;
    uint32_t driverVersion;
    char timeStamp[TRACE_TIME_STR_LEN];
} TraceCoreAttr;

extern "C" {
TRACE_EXPORT TraStatus TraceAttrInit(void);
TRACE_EXPORT void TraceAttrExit(void);
TRACE_EXPORT bool VtraceCheckSupported(void);
TRACE_EXPORT bool VtraceCheckApiVersion(void);
TRACE_EXPORT int32_t TraceAttrGetPid(void);
TRACE_EXPORT int32_t TraceAttrGetPgid(void);
TRACE_EXPORT uint32_t TraceAttrGetUid(void);
TRACE_EXPORT uint32_t TraceAttrGetGid(void);
TRACE_EXPORT const char* TraceAttrGetTime(void);
TRACE_EXPORT int32_t TraceGetTimeout(void);
TRACE_EXPORT uint32_t TraceAttrGetPlatform(void);
TRACE_EXPORT uint32_t TraceAttrGetApiVersion(void);
}

#endif
