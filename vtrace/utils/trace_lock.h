#ifndef VTRACE_UTILS_TRACE_LOCK_H
#define VTRACE_UTILS_TRACE_LOCK_H

#include "utrace/trace_types.h"
#include "zqos/zqos.h"

typedef zqMutex_t TraceLock;

extern "C" {
TRACE_EXPORT TraStatus TraceLockInit(TraceLock* lock);
TRACE_EXPORT TraStatus TraceLockDestroy(TraceLock* lock);
TRACE_EXPORT TraStatus TraceLockGet(TraceLock* lock);
TRACE_EXPORT TraStatus TraceLockRelease(TraceLock* lock);
}

#endif
