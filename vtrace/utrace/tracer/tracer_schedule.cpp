// The schedule tracer's manager, start-up and shut-down, and its object slots.
#include "utrace/tracer/tracer_schedule.h"

#include "cbnd/cbnd.h"
#include "utils/trace_system.h"
#include "utrace/event/trace_event.h"
#include "utrace/recorder/trace_recorder.h"
#include "utrace/trace_signal.h"
#include "utrace/util/trace_log.h"

#include <csignal>
#include <cstring>
#include <sched.h>

namespace {

// Runs the life of the schedule tracer: registering allocates a manager with its operation table
// and publishes it through tracer->mgr, init readies the lock, delete list, signal callback and
// inner event, and exit undoes this before unregistering frees the manager. Objects live in a slot
// array inside the manager, and a handle is simply the address of a slot. A slot goes from init to
// working on create, to idle on retire, and back to init on release. These status changes are made
// under the tracer lock, while submits and signal saves are accounted for by the slot's inFlight
// count.
const char* TrueFalse(bool value)
{
    return value ? "true" : "false";
}

// The acquire load pairs with the release store in TracerScheduleRegister, so whoever sees the
// pointer also sees the filled operation table. The result is null after TracerScheduleUnregister.
TracerMgr* MgrOf(Tracer* tracer)
{
    return __atomic_load_n(&tracer->mgr, __ATOMIC_ACQUIRE);
}

// Takes a slot out of use and frees its ring once no submit or signal save is inside it.
void ReleaseSlot(TracerObject* obj)
{
    // The status must change before the count is read: in the other order a submit could enter
    // just after the count was seen at zero and use the ring while it is freed.
    __atomic_store_n(&obj->status, OBJ_STATUS_INIT, __ATOMIC_SEQ_CST);
    // Waits without a time limit, yielding the processor each round. The acquire load makes the
    // last user's work on the ring visible before the ring is destroyed.
    while (__atomic_load_n(&obj->inFlight, __ATOMIC_ACQUIRE) != 0) {
        (void)sched_yield();
    }
    TraceRbLogDestroy(static_cast<RbLog*>(obj->data));
    obj->data = nullptr;
    obj->relatedEventNum = 0;
}

TraStatus IsNodeOf(const void* nodeData, const void* arg)
{
    const auto* node = static_cast<const TracerDeleteNode*>(nodeData);
    return node->handle == *static_cast<const TraHandle*>(arg) ? TRACE_SUCCESS : TRACE_FAILURE;
}

// Turns the untyped pointer given to TraceSignalAddFunc back into the tracer. It runs in the
// signal handler, so it may only do signal-safe work.
TraStatus TracerScheduleSignalCallback(const void* data)
{
    if (data == nullptr) {
        return TRACE_FAILURE;
    }
    return TracerScheduleSafeSave(static_cast<Tracer*>(const_cast<void*>(data)));
}

// Stores the event in mgr->innerEvent only once it is bound to the tracer. A failed bind destroys
// the event and leaves 0, which TracerScheduleEventExit takes as nothing to undo.
TraStatus TracerScheduleEventInit(Tracer* tracer, TracerMgr* mgr)
{
    const int32_t signals[] = {SIGINT, SIGTERM};
    TraStatus ret = TraceSignalAddFunc(signals, 2, TracerScheduleSignalCallback, tracer);
    if (ret != TRACE_SUCCESS) {
        TRACE_LOGE("schedule tracer add func failed, ret=%d.", ret);
        return ret;
    }
    TraEventHandle event = TraceEventCreate(TRACER_INNER_EVENT_NAME);
    if (event < 0) {
        TRACE_LOGE("create trace inner event failed, ret=%lld", static_cast<long long>(event));
        return TRACE_FAILURE;
    }
    if (TraceEventBindTracer(event, reinterpret_cast<TracerHandle>(tracer)) != TRACE_SUCCESS) {
        TRACE_LOGE("bind inner event to tracer failed");
        TraceEventDestroy(event);
        mgr->innerEvent = 0;
        return TRACE_FAILURE;
    }
    mgr->innerEvent = event;
    return TRACE_SUCCESS;
}

// Unbinds before destroying, while the event handle is still valid. Resetting the field to 0 makes
// a second call return at once.
void TracerScheduleEventExit(Tracer* tracer, TracerMgr* mgr)
{
    if (mgr->innerEvent <= 0) {
        return;
    }
    (void)TraceEventUnbindTracer(mgr->innerEvent, reinterpret_cast<TracerHandle>(tracer));
    TraceEventDestroy(mgr->innerEvent);
    mgr->innerEvent = 0;
}

// Releases working and idle slots alike, so objects whose delete node is still queued are freed
// too. No exit save is made on this path, whatever exitSave says.
void TracerScheduleObjDestroyAll(TracerMgr* mgr)
{
    TraceLockGuard lock(&mgr->lock);
    for (TracerObject& obj : mgr->obj) {
        if (__atomic_load_n(&obj.status, __ATOMIC_RELAXED) != OBJ_STATUS_INIT) {
            ReleaseSlot(&obj);
        }
    }
}

}  // namespace

TraStatus TracerScheduleObjProbe(TracerMgr* mgr, TraHandle handle)
{
    TraceLockGuard lock(&mgr->lock);
    // Only this destroy's own node: an older one belongs to a destroy that may not have taken its
    // object out of the events yet, and a create in that slot would inherit its bindings' fate.
    auto* node = static_cast<TracerDeleteNode*>(TraceListForEach(&mgr->deletList, IsNodeOf, &handle));
    if (node != nullptr) {
        (void)TraceListRemove(&mgr->deletList, node);
        ReleaseSlot(reinterpret_cast<TracerObject*>(node->handle));
        TraceFree(node);
    }
    return TRACE_SUCCESS;
}

TraStatus TracerScheduleRegister(Tracer* tracer)
{
    auto* mgr = static_cast<TracerMgr*>(TraceMalloc(sizeof(TracerMgr)));
    if (mgr == nullptr) {
        return TRACE_FAILURE;
    }
    // The table is filled by position, so a change to the member order of TracerOperate must be
    // repeated here. TracerScheduleSave fills two neighbouring entries.
    mgr->op = TracerOperate{TracerScheduleInit,     TracerScheduleExit,      TracerScheduleSave,
                            TracerScheduleSave,     TracerScheduleObjCreate, TracerScheduleObjGet,
                            TracerScheduleObjSubmit, TracerScheduleObjDestroy};
    __atomic_store_n(&tracer->mgr, mgr, __ATOMIC_RELEASE);
    return TRACE_SUCCESS;
}

TraStatus TracerScheduleUnregister(Tracer* tracer)
{
    TracerMgr* mgr = MgrOf(tracer);
    if (mgr == nullptr) {
        return TRACE_SUCCESS;
    }
    // The pointer is cleared before the memory is freed, so that a later load of tracer->mgr finds
    // null instead of a freed manager.
    __atomic_store_n(&tracer->mgr, static_cast<TracerMgr*>(nullptr), __ATOMIC_RELEASE);
    mgr->op = TracerOperate{};
    TraceFree(mgr);
    return TRACE_SUCCESS;
}

// Needs the manager made by TracerScheduleRegister. The lock is ready before the inner event is
// bound, because reporting that event starts a save that takes the lock.
TraStatus TracerScheduleInit(Tracer* tracer)
{
    TracerMgr* mgr = MgrOf(tracer);
    mgr->ouputType = 0;
    mgr->rbType = 0;
    (void)TraceLockInit(&mgr->lock);
    TraStatus ret = TraceListInit(&mgr->deletList);
    if (ret != TRACE_SUCCESS) {
        TRACE_LOGE("tracer init delete list failed, ret=%d.", ret);
        return TRACE_FAILURE;
    }
    ret = TracerScheduleEventInit(tracer, mgr);
    if (ret != TRACE_SUCCESS) {
        TRACE_LOGE("tracer init event failed, ret=%d.", ret);
        return TRACE_FAILURE;
    }
    return TRACE_SUCCESS;
}

// The slots go first because releasing them takes the tracer lock, which is destroyed near the
// end. A failure to destroy the list is logged and returned, but the remaining steps still run.
TraStatus TracerScheduleExit(Tracer* tracer)
{
    TracerMgr* mgr = MgrOf(tracer);
    TracerScheduleObjDestroyAll(mgr);
    TracerScheduleEventExit(tracer, mgr);
    TraStatus ret = TraceListDestory(&mgr->deletList);
    if (ret != TRACE_SUCCESS) {
        TRACE_LOGE("destory tracer list failed, ret=%d.", ret);
    }
    (void)TraceLockDestroy(&mgr->lock);
    TracerScheduleSaveRelease();
    return ret;
}

// Holds the lock from the search to the status change, so two creates cannot pick the same slot.
// The status is set last, so each failure after the ring exists only has to destroy the ring, and
// the slot still counts as free.
TraHandle TracerScheduleObjCreate(Tracer* tracer, const char* name, const TraceAttr* attr)
{
    TracerMgr* mgr = MgrOf(tracer);
    TracerObject* obj = nullptr;
    {
        TraceLockGuard lock(&mgr->lock);
        for (TracerObject& slot : mgr->obj) {
            if (__atomic_load_n(&slot.status, __ATOMIC_RELAXED) == OBJ_STATUS_INIT) {
                obj = &slot;
                break;
            }
        }
        // Idle slots do not count as free, so a retired object keeps its place until it is
        // released.
        if (obj == nullptr) {
            return TRACE_FAILURE;
        }
        RbLog* rb = TraceRbLogCreate(name, attr);
        if (rb == nullptr) {
            return TRACE_FAILURE;
        }
        const size_t len = std::strlen(name);
        // TRACE_NAME_LEN is 32, so a name of 31 characters still fits with its terminator and one
        // of 32 is refused.
        if (len >= TRACE_NAME_LEN) {
            TRACE_LOGE("name len(%zu) is invalid, must less then %u bytes", len, TRACE_NAME_LEN);
            TraceRbLogDestroy(rb);
            return TRACE_FAILURE;
        }
        // Saves write the object to "schedule_tracer_<name>.txt" or ".bin"; a name that cannot
        // make that one plain file would take records that no save can ever write.
        const TraceRecorderInfo file = {TRACER_SCHEDULE_NAME, name, ".txt"};
        if (!TraceRecorderIsTracerFileName(&file)) {
            TRACE_LOGE("invalid object name [%s], it makes no trace file name.", name);
            TraceRbLogDestroy(rb);
            return TRACE_FAILURE;
        }
        if (strcpy_s(obj->name, sizeof(obj->name), name) != CBND_EOK) {
            TraceRbLogDestroy(rb);
            return TRACE_FAILURE;
        }
        obj->data = rb;
        // Saves compare this with the current process id, so a forked child does not write its
        // parent's objects.
        obj->pid = TraceGetPid();
        obj->exitSave = attr->exitSave;
        obj->tracerType = TRACER_TYPE_SCHEDULE;
        obj->relatedEventNum = 0;
        // Publishes the ring to submits that see the object working.
        __atomic_store_n(&obj->status, OBJ_STATUS_WORKING, __ATOMIC_SEQ_CST);
    }
    TRACE_RUN_LOGI("create object %s success, exitSave(%s).", name, TrueFalse(attr->exitSave));
    return reinterpret_cast<TraHandle>(obj);
}

// Searches from the first slot upwards, so when two slots carry the same name the lower one is
// returned. No match gives TRACE_FAILURE in place of a handle.
TraHandle TracerScheduleObjGet(Tracer* tracer, const char* name)
{
    TracerMgr* mgr = MgrOf(tracer);
    TraceLockGuard lock(&mgr->lock);
    for (TracerObject& slot : mgr->obj) {
        if (std::strncmp(slot.name, name, sizeof(slot.name)) == 0) {
            return reinterpret_cast<TraHandle>(&slot);
        }
    }
    return TRACE_FAILURE;
}

TraStatus TracerScheduleObjSubmit(Tracer* tracer, TraHandle handle, const void* buffer, uint32_t size)
{
    (void)tracer;
    return TracerObjSubmit(handle, buffer, size);
}

TraStatus TracerScheduleObjRetire(TracerMgr* mgr, TraHandle handle, bool* idled)
{
    auto* obj = reinterpret_cast<TracerObject*>(handle);
    TraceLockGuard lock(&mgr->lock);
    // Only a working object: a second destroy of one already idle would queue a second delete
    // node, whose probe could release an object created in the slot meanwhile.
    const int32_t status = __atomic_load_n(&obj->status, __ATOMIC_RELAXED);
    if (status != OBJ_STATUS_WORKING) {
        TRACE_LOGE("object is not working, status=%d.", status);
        return TRACE_FAILURE;
    }
    // From here no new submit or signal save enters the object.
    __atomic_store_n(&obj->status, OBJ_STATUS_IDLE, __ATOMIC_SEQ_CST);
    if (idled != nullptr) {
        *idled = true;
    }
    if (obj->exitSave) {
        (void)TracerScheduleExitSave(obj);
    }
    auto* node = static_cast<TracerDeleteNode*>(TraceMalloc(sizeof(TracerDeleteNode)));
    if (node == nullptr) {
        TRACE_LOGE("malloc delete node failed.");
        return TRACE_FAILURE;
    }
    node->interval = 0;
    node->handle = handle;
    if (TraceListInsert(&mgr->deletList, node) != TRACE_SUCCESS) {
        TraceFree(node);
        TRACE_LOGE("insert node to list failed.");
        return TRACE_FAILURE;
    }
    TRACE_RUN_LOGI("destory object %s, exitSave(%s).", obj->name, TrueFalse(obj->exitSave));
    return TRACE_SUCCESS;
}

TraStatus TracerScheduleObjDestroy(Tracer* tracer, TraHandle handle)
{
    TracerMgr* mgr = MgrOf(tracer);
    bool idled = false;
    TraStatus ret = TracerScheduleObjRetire(mgr, handle, &idled);
    // Idled by this destroy, so no bind can add an event any more; the slot is released only after
    // the object has left every event, so that no event names an object created in it later. One
    // whose delete node could not be queued stays idle until the tracer exits, and leaves its
    // events all the same. A refused destroy leaves them alone: the slot may be another object's.
    if (idled) {
        TraceEventUnbindObject(handle);
    }
    if (ret != TRACE_SUCCESS) {
        return ret;
    }
    return TracerScheduleObjProbe(mgr, handle);
}
