/*
 * Turns the platform layer's mutex calls into the tracer's lock calls, folding every result other
 * than ZQ_SUCCESS into TRACE_FAILURE, so callers do not see the underlying code.
 */
#include "utils/trace_lock.h"

namespace {

TraStatus FromZq(int32_t rc)
{
    return rc == ZQ_SUCCESS ? TRACE_SUCCESS : TRACE_FAILURE;
}

}  // namespace

TraStatus TraceLockInit(TraceLock* lock)
{
    return FromZq(zqMutexInit(lock));
}

TraStatus TraceLockDestroy(TraceLock* lock)
{
    return FromZq(zqMutexDestroy(lock));
}

TraStatus TraceLockGet(TraceLock* lock)
{
    return FromZq(zqMutexLock(lock));
}

TraStatus TraceLockRelease(TraceLock* lock)
{
    return FromZq(zqMutexUnLock(lock));
}
