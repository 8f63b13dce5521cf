#ifndef VTRACE_UTRACE_TRACE_CLIENT_TRACE_CLIENT_H
#define VTRACE_UTRACE_TRACE_CLIENT_TRACE_CLIENT_H

// The device trace client: one receive thread per device that collects the device's trace event
// logs. The library's load and unload call its init and exit; the public report start and stop
// call its start and stop.

#include "utrace/trace_types.h"

extern "C" {
TRACE_EXPORT TraStatus VtraceClientInit(void);
TRACE_EXPORT void VtraceClientExit(void);
TRACE_EXPORT TraStatus VtraceClientStart(int32_t devId);
TRACE_EXPORT void VtraceClientStop(int32_t devId);
}

#endif
