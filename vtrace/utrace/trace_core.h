#ifndef VTRACE_UTRACE_TRACE_CORE_H
#define VTRACE_UTRACE_TRACE_CORE_H

// Start and end of the tracing library: the library's load runs TraceInit and its unload
// TraceExit, in the loading thread, before and after any other use. Tests and benchmarks that
// link the library without its load-time constructor call them themselves.

#include "utrace/trace_types.h"

extern "C" {
// Fills the process attributes and, on the host side only, sets the modules up in order; the
// first failure ends it with its record and leaves what was set up before it.
TRACE_EXPORT void TraceInit(void);
// Takes every module down in the reverse order, each quietly when it was never set up, and
// closes the driver library.
TRACE_EXPORT void TraceExit(void);
}

#endif
