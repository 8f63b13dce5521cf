#ifndef VTRACE_UTRACE_TRACE_DRIVER_H
#define VTRACE_UTRACE_TRACE_DRIVER_H

// The three driver functions that tell the platform, opened by name at run time.

#include "utrace/trace_types.h"

#define TRACE_DRIVER_LIBRARY "libvelmar_hal.so"
// The driver's result for a query it does not support.
#define TRACE_DRV_ERROR_NOT_SUPPORT 0xFFFE

extern "C" {
TRACE_EXPORT TraStatus TraceDriverInit(void);
TRACE_EXPORT TraStatus TraceDriverExit(void);
TRACE_EXPORT TraStatus TraceDrvGetPlatformInfo(uint32_t* info);
TRACE_EXPORT TraStatus TraceDrvGetDevNum(uint32_t* num);
TRACE_EXPORT TraStatus TraceDrvGetApiVersion(uint32_t* version);
}

#endif
