#ifndef VTRACE_UTRACE_TRACE_CLIENT_TRACE_THREAD_H
#define VTRACE_UTRACE_TRACE_CLIENT_TRACE_THREAD_H

// The table of device receive threads: one joinable thread per device id 0..1023, created with a
// 128 KiB stack, under one mutex that guards the table and every record in it. The mutex is never
// held while an end message is sent or a thread is joined.

#include <stdint.h>

#include "utrace/trace_types.h"
#include "zqos/zqos.h"

#define TRACE_MAX_DEV_NUM 1024
#define TRACE_THREAD_NOT_RUNNING 0
#define TRACE_THREAD_RUNNING 1
#define TRACE_THREAD_STOPPING 2

typedef struct {
    int32_t devId;
} TraceThreadArgs;

typedef void* (*ThreadRunFunc)(void* args);
typedef TraStatus (*ThreadStopFunc)(int32_t devId);

extern "C" {
TRACE_EXPORT TraStatus VtraceThreadPoolInit(void);
// Every running thread of this process is sent its stop first, then all are joined.
TRACE_EXPORT void VtraceThreadPoolExit(ThreadStopFunc func);
// Creates the device's thread, running already: a stop that follows at once is never lost.
TRACE_EXPORT TraStatus VtraceThreadCreate(int32_t devId, const TraceThreadArgs* args, ThreadRunFunc func);
// Sends the stop (once) and marks the thread stopping; joins it when `sync`.
TRACE_EXPORT void VtraceThreadRelease(int32_t devId, ThreadStopFunc func, bool sync);
// True when the device has a thread that is neither stopping nor ended by itself.
TRACE_EXPORT bool VtraceThreadSingleTask(int32_t devId);
TRACE_EXPORT void VtraceThreadSetStatus(int32_t devId, int8_t status);
TRACE_EXPORT int8_t VtraceThreadGetStatus(int32_t devId);
// Called by a receive thread as it ends, so that the next start replaces it.
TRACE_EXPORT void VtraceThreadSetExited(int32_t devId);
TRACE_EXPORT zqThread VtraceThreadGetTid(int32_t devId);
TRACE_EXPORT bool VtraceThreadCheckExist(int32_t devId);
TRACE_EXPORT bool VtraceThreadCheckPid(int32_t devId);
// Joins the thread (when this process made it) and frees its record.
TRACE_EXPORT void VtraceThreadJoinTask(int32_t devId);
}

#endif
