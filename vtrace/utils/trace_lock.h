/*
 * Gives the tracer a mutex type, the calls on it and a guard that takes the lock when constructed
 * and releases it when destroyed. A lock must outlive its guards, which keep only its address.
 */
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

// Holds a lock for a scope.
class TraceLockGuard {
public:
    explicit TraceLockGuard(TraceLock* lock) : lock_(lock) { (void)TraceLockGet(lock_); }
    ~TraceLockGuard() { (void)TraceLockRelease(lock_); }
    // A copy would release the same lock a second time.
    TraceLockGuard(const TraceLockGuard&) = delete;
    TraceLockGuard& operator=(const TraceLockGuard&) = delete;

private:
    TraceLock* lock_;
};

#endif
