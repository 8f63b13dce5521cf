// A forked child has only the thread that forked. The event lock, the tracer locks and the
// recorder's ring lock are taken around fork(), in the order the library nests them, so that the
// child never inherits one held by a thread it does not have, and the child drops the in-flight
// counts of the parent's other threads, which never leave their objects there: otherwise its
// destroys and its unload would wait for them for good. Nor do its saves inherit a stop that a
// handler of the parent's end put on their writes.
#include "utrace/event/trace_event.h"
#include "utrace/recorder/trace_recorder.h"
#include "utrace/tracer/tracer.h"
#include "utrace/tracer/tracer_save_file.h"
#include "utrace/util/trace_log.h"

#include <pthread.h>

namespace {

TracerMgr* MgrOf(const Tracer& tracer)
{
    return __atomic_load_n(&tracer.mgr, __ATOMIC_ACQUIRE);
}

void ForEachTracerLock(TraStatus (*op)(TraceLock*))
{
    for (Tracer& tracer : g_tracers) {
        TracerMgr* mgr = MgrOf(tracer);
        if (mgr != nullptr) {
            (void)op(&mgr->lock);
        }
    }
}

void ForkPrepare()
{
    TraceEventForkLock();
    ForEachTracerLock(TraceLockGet);
    TraceRecorderForkLock();
}

void ReleaseTracerLocks()
{
    TraceRecorderForkUnlock();
    ForEachTracerLock(TraceLockRelease);
    TraceEventForkUnlock();
}

void ForkChild()
{
    for (Tracer& tracer : g_tracers) {
        TracerMgr* mgr = MgrOf(tracer);
        if (mgr == nullptr) {
            continue;
        }
        for (TracerObject& obj : mgr->obj) {
            // Single-threaded here: no submit or signal save of this process is inside.
            __atomic_store_n(&obj.inFlight, 0U, __ATOMIC_RELAXED);
        }
    }
    TracerSaveFileForkChild();
    ReleaseTracerLocks();
}

void InstallForkHandlers()
{
    int ret = pthread_atfork(ForkPrepare, ReleaseTracerLocks, ForkChild);
    if (ret != 0) {
        TRACE_LOGE("register fork handlers failed, ret=%d.", ret);
    }
}

}  // namespace

void TracerForkHandlersInstall()
{
    static pthread_once_t once = PTHREAD_ONCE_INIT;
    (void)pthread_once(&once, InstallForkHandlers);
}
