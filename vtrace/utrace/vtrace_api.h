#ifndef VTRACE_UTRACE_VTRACE_API_H
#define VTRACE_UTRACE_VTRACE_API_H

/* The public interface of the tracing library, for C and C++ callers: named trace objects whose
 * records go into lock-free ring buffers, binary record layouts, named events that save the
 * objects bound to them, saves, and device trace collection. Everything works only on the host
 * side; elsewhere the gated functions warn and answer that they are not supported. Any thread may
 * call any function; VtraceSubmit takes no lock. */

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 0 success, -1 failure, -2 invalid argument or handle, -5 not supported. */
typedef int32_t TraStatus;
/* A trace object; positive when valid, -1 failure, -2 not supported here. */
typedef intptr_t TraHandle;
/* An event; positive when valid, -1 failure, -2 not supported here. */
typedef intptr_t TraEventHandle;

typedef enum {
    TRACER_TYPE_SCHEDULE = 0,
    TRACER_TYPE_PROGRESS = 1,
    TRACER_TYPE_STATISTICS = 2,
    TRACER_TYPE_MAX = 3
} TracerType;

/* A binary record layout: its name (at most 30 characters) and the field list made by
 * VtraceStructEntryListInit. It stays shared with every object created with it, so the list must
 * stay alive and unchanged until those objects are destroyed. */
typedef struct {
    char name[32];
    void* list;
} TraceStructEntry;

/* msgNum: records in the ring, 0 for 1024, else 1..1024 raised to a power of two; msgSize: text
 * bytes per record, 0 for 112, else 64..1024; handle: binary layout, NULL for a text object. */
typedef struct {
    bool exitSave;
    uint16_t msgNum;
    uint16_t msgSize;
    TraceStructEntry* handle;
} TraceAttr;

/* limitedNum: number of reports that save, 0 for no limit; processType: 0, 1 or 2. */
typedef struct {
    uint16_t limitedNum;
    uint8_t processType;
} TraceEventAttr;

#define VTRACE_API __attribute__((visibility("default")))

VTRACE_API TraHandle VtraceCreate(TracerType tracerType, const char* objName);
VTRACE_API TraHandle VtraceCreateWithAttr(TracerType tracerType, const char* objName, const TraceAttr* attr);
VTRACE_API TraHandle VtraceGetHandle(TracerType tracerType, const char* objName);
VTRACE_API TraStatus VtraceSubmit(TraHandle handle, const void* buffer, uint32_t bufSize);
VTRACE_API void VtraceDestroy(TraHandle handle);
VTRACE_API TraStatus VtraceSave(TracerType tracerType, bool syncFlag);

VTRACE_API void* VtraceStructEntryListInit(void);
VTRACE_API void VtraceStructEntryName(TraceStructEntry* entry, const char* name);
VTRACE_API void VtraceStructItemSet(TraceStructEntry* entry, const char* name, uint8_t type, uint8_t mode,
                                    uint8_t bytes, uint64_t length);
VTRACE_API void VtraceStructEntryExit(TraceStructEntry* entry);

VTRACE_API TraEventHandle VtraceEventCreate(const char* eventName);
VTRACE_API TraEventHandle VtraceEventGetHandle(const char* eventName);
VTRACE_API void VtraceEventDestroy(TraEventHandle eventHandle);
VTRACE_API TraStatus VtraceEventBindTrace(TraEventHandle eventHandle, TraHandle handle);
VTRACE_API TraStatus VtraceEventSetAttr(TraEventHandle eventHandle, const TraceEventAttr* attr);
VTRACE_API TraStatus VtraceEventReport(TraEventHandle eventHandle);

/* Device trace collection for device ids 0..1023. */
VTRACE_API TraStatus VtraceReportStart(int32_t devId);
VTRACE_API void VtraceReportStop(int32_t devId);

#ifdef __cplusplus
}
#endif

#endif
