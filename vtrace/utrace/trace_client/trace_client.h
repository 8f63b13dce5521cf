#ifndef VTRACE_UTRACE_TRACE_CLIENT_TRACE_CLIENT_H
#define VTRACE_UTRACE_TRACE_CLIENT_TRACE_CLIENT_H

// The device trace client: one receive thread per device that collects the device's trace event
// logs. The library's load and unload call its init and exit; the public report start and stop
// call its start and stop.

#include "utrace/trace_types.h"

extern "C" {
TRACE_EXPORT TraStatus VtraceClientInit(void);
// Sends every running device its end message, then joins all threads.
TRACE_EXPORT void VtraceClientExit(void);
// 0 started or already running (and for the host's zcpu device 64); -2 an id outside 0..1023; -1
// the thread could not be made.
TRACE_EXPORT TraStatus VtraceClientStart(int32_t devId);
// Sends the end message and marks the thread stopping; it winds down by itself.
TRACE_EXPORT void VtraceClientStop(int32_t devId);
TRACE_EXPORT void* VtraceClientRecvThread(void* args);
// The receive loop over the long link in `handle`, which it may re-open; `timeout` is the flush
// timeout plus one second, a third of it each receive's wait.
TRACE_EXPORT void VtraceClientRecvAndWrite(int32_t devId, int32_t timeout, void** handle);
}

#endif
