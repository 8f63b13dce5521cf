#ifndef VTRACE_UTRACE_TRACE_CLIENT_TRACE_THREAD_H
#define VTRACE_UTRACE_TRACE_CLIENT_TRACE_THREAD_H

// The table of device receive threads: one joinable thread per device id 0..1023, created with a
// 128 KiB stack, under one mutex that guards the table and every record in it. The mutex is never
// held while an end message is sent or a thread is joined. Starts, stops and the exit of one device
// are serialised by that device's own lock, so a device's join holds up no other device. A process
// made by fork sees none of the records it inherited, except to free them without a join.

#include <stdint.h>

#include <atomic>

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
// Every thread of this process is marked unloading first, before any device lock is taken, then
// each running one is sent its stop, then all are joined; from its start on no thread is created
// until the next init.
TRACE_EXPORT void VtraceThreadPoolExit(ThreadStopFunc func);
// The lock of one valid device id, under which its thread is created, stopped and joined.
TRACE_EXPORT void VtraceThreadDevLock(int32_t devId);
TRACE_EXPORT void VtraceThreadDevUnLock(int32_t devId);
// Creates the device's thread, running already: a stop that follows at once is never lost.
TRACE_EXPORT TraStatus VtraceThreadCreate(int32_t devId, const TraceThreadArgs* args, ThreadRunFunc func);
// Sends the stop (once) and marks the thread stopping; joins it when `sync`.
TRACE_EXPORT void VtraceThreadRelease(int32_t devId, ThreadStopFunc func, bool sync);
// True when the device has a thread that is neither stopping nor ended by itself.
TRACE_EXPORT bool VtraceThreadSingleTask(int32_t devId);
TRACE_EXPORT void VtraceThreadSetStatus(int32_t devId, int8_t status);
TRACE_EXPORT int8_t VtraceThreadGetStatus(int32_t devId);
// True once the exit has marked the device's thread and the device was told to stop: the thread
// stops reading soon, device or not.
TRACE_EXPORT bool VtraceThreadIsUnloading(int32_t devId);
// Called by a receive thread as it ends, so that the next start replaces it.
TRACE_EXPORT void VtraceThreadSetExited(int32_t devId);
TRACE_EXPORT zqThread VtraceThreadGetTid(int32_t devId);
TRACE_EXPORT bool VtraceThreadCheckExist(int32_t devId);
TRACE_EXPORT bool VtraceThreadCheckPid(int32_t devId);
// Joins the thread (when this process made it) and frees its record.
TRACE_EXPORT void VtraceThreadJoinTask(int32_t devId);
}

// Set once the device's thread is told to stop; it lives as long as the thread (NULL: no record).
const std::atomic<bool>* VtraceThreadStopFlag(int32_t devId);

// Holds one device's lock for a scope.
class VtraceThreadDevGuard {
public:
    explicit VtraceThreadDevGuard(int32_t devId) : devId_(devId) { VtraceThreadDevLock(devId_); }
    ~VtraceThreadDevGuard() { VtraceThreadDevUnLock(devId_); }
    VtraceThreadDevGuard(const VtraceThreadDevGuard&) = delete;
    VtraceThreadDevGuard& operator=(const VtraceThreadDevGuard&) = delete;

private:
    int32_t devId_;
};

#endif
