#ifndef VTRACE_UTRACE_TRACE_SIGNAL_H
#define VTRACE_UTRACE_TRACE_SIGNAL_H

// SIGINT and SIGTERM: one callback list per signal. The first of them to arrive runs its list
// once, with both signals blocked, then the previous action is put back and the signal raised
// again. A later SIGINT or SIGTERM that still reaches the handler waits for that save, at most a
// few seconds, and then takes its own previous action, so it is never swallowed.

#include "utrace/trace_types.h"

#include <signal.h>

typedef TraStatus (*TraceSignalHandle)(const void* data);

extern "C" {
TRACE_EXPORT TraStatus TraceSignalInit(void);
// Appends func(data) to the lists of the given signals (2 and 15; others are passed over).
// Callbacks run inside the signal handler: no locks, no allocation, no log records.
TRACE_EXPORT TraStatus TraceSignalAddFunc(const int32_t* signo, uint32_t size, TraceSignalHandle func,
                                          const void* data);
TRACE_EXPORT TraStatus TraceSignalRegister(void);
// Puts the previous actions back where this library's handler is still installed.
TRACE_EXPORT void TraceSignalUnregister(void);
TRACE_EXPORT void TraceSignalExit(void);
TRACE_EXPORT void TraceSetSignal(int32_t signo);
// The signal being handled, 0 until one arrived.
TRACE_EXPORT int32_t TraceGetSignal(void);
}

#endif
