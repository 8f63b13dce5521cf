// The generic tracer layer: argument checks, handle checks and dispatch to a tracer's operations.
#include "utrace/tracer/tracer.h"

#include "cbnd/cbnd.h"
#include "utils/trace_system.h"
#include "utils/trace_time.h"
#include "utrace/event/trace_event.h"
#include "utrace/ringbuffer/trace_rb_log.h"
#include "utrace/tracer/tracer_schedule.h"
#include "utrace/trace_signal.h"
#include "utrace/util/trace_log.h"

// Gives callers one set of entry points for all tracer kinds and forwards their calls to the
// operations held in a kind's manager. Create, get and save pick a row of the table by its
// TracerType index, while calls that take a handle find both row and slot from the address alone.
// Submit goes straight to the slot's ring without a lock, guarded by the in-flight count, whereas
// event binding changes a slot under its tracer's lock. Managers start out null, so TracerInit has
// to register the tracers before objects can be made, and TracerExit takes the signal handling
// down before the tracers and the event binder last.
Tracer g_tracers[TRACER_TYPE_MAX] = {
    {TRACER_SCHEDULE_NAME, TracerScheduleRegister, TracerScheduleUnregister, nullptr},
    {"progress", nullptr, nullptr, nullptr},
    {"statistics", nullptr, nullptr, nullptr},
};

namespace {

// The acquire load lets a thread without the lock see the manager's fields as they were written
// before the pointer was published with release order.
TracerMgr* MgrOf(const Tracer& tracer)
{
    return __atomic_load_n(&tracer.mgr, __ATOMIC_ACQUIRE);
}

// The tracer of `type` with its create and get checks; NULL after the refusal's record.
Tracer* CheckedTracer(TracerType type, const char* objName)
{
    // The unsigned cast turns a negative type into a huge value, -1 into 4294967295, so one
    // comparison covers both ends of the table.
    if (static_cast<uint32_t>(type) >= TRACER_TYPE_MAX) {
        TRACE_LOGE("tracer type %d is invalid.", static_cast<int32_t>(type));
        return nullptr;
    }
    if (objName == nullptr) {
        TRACE_LOG_NULL_PTR("objName");
        return nullptr;
    }
    return &g_tracers[type];
}

// Adapts the integer handle that events hold to the pointer TracerSaveTracer takes. It is not
// searched for in the table, so it has to be a row's address or 0, which is refused there.
TraStatus SaveTracerOf(TracerHandle tracer)
{
    return TracerSaveTracer(reinterpret_cast<Tracer*>(tracer));
}

// What events ask of the objects and tracers bound to them.
const TraceEventBinder g_eventBinder = {TraceBindEvent, TraceUnbindEvent, SaveTracerOf, TracerSaveBoundObj};

// On failure `owner` is left as it was, so callers may use it only after a non-null result.
TracerObject* CheckedObject(TraHandle handle, Tracer** owner = nullptr)
{
    TracerObject* obj = TracerObjectOf(handle, owner);
    if (obj == nullptr) {
        TRACE_LOGE("invalid handle %lld", static_cast<long long>(handle));
    }
    return obj;
}

// Call with the tracer's lock held, since bind and unbind change the count and the array together.
// Entries from `relatedEventNum` on are leftovers and must not be read.
bool IsBoundTo(const TracerObject* obj, TraEventHandle eventHandle)
{
    for (uint8_t i = 0; i < obj->relatedEventNum; ++i) {
        if (obj->relatedEvent[i] == eventHandle) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Works on the address alone and never reads through the handle, so any integer may be passed. A
// result proves that the address is a slot, not that a live object is in it; callers still have to
// check the status.
TracerObject* TracerObjectOf(TraHandle handle, Tracer** owner)
{
    if (handle <= 0) {
        return nullptr;
    }
    const auto address = static_cast<uintptr_t>(handle);
    for (Tracer& tracer : g_tracers) {
        TracerMgr* mgr = MgrOf(tracer);
        if (mgr == nullptr) {
            continue;
        }
        const auto base = reinterpret_cast<uintptr_t>(&mgr->obj[0]);
        // The remainder test refuses addresses inside a slot: base plus two slot sizes gives slot
        // 2, but 8 bytes further leaves a remainder of 8 and is no handle.
        if (address >= base && address < base + sizeof(mgr->obj) && (address - base) % sizeof(TracerObject) == 0) {
            if (owner != nullptr) {
                *owner = &tracer;
            }
            return reinterpret_cast<TracerObject*>(address);
        }
    }
    return nullptr;
}

bool TracerObjectEnter(TracerObject* obj)
{
    // Sequentially consistent with the status store of destroy: either destroy sees this count,
    // or this sees the object no longer working.
    __atomic_fetch_add(&obj->inFlight, 1U, __ATOMIC_SEQ_CST);
    // The count is raised before this check. In the other order, destroy could find a count of
    // zero between the two steps and free the ring about to be used.
    if (__atomic_load_n(&obj->status, __ATOMIC_SEQ_CST) == OBJ_STATUS_WORKING) {
        return true;
    }
    // A refused entry takes its own count back, so the caller must not call TracerObjectLeave
    // after false.
    __atomic_fetch_sub(&obj->inFlight, 1U, __ATOMIC_RELEASE);
    return false;
}

void TracerObjectLeave(TracerObject* obj)
{
    // Release order keeps the ring accesses ahead of the decrement for a thread that reads the
    // count with acquire order.
    __atomic_fetch_sub(&obj->inFlight, 1U, __ATOMIC_RELEASE);
}

TraHandle TracerObjCreate(TracerType type, const char* objName, const TraceAttr* attr)
{
    Tracer* tracer = CheckedTracer(type, objName);
    if (tracer == nullptr) {
        return TRACE_FAILURE;
    }
    if (attr == nullptr) {
        TRACE_LOG_NULL_PTR("attr");
        return TRACE_FAILURE;
    }
    TracerMgr* mgr = MgrOf(*tracer);
    // Rows without a register function, such as "progress", are given no manager by TracerInit and
    // so end here.
    if (mgr == nullptr || mgr->op.tracerCreateFunc == nullptr) {
        TRACE_LOGE("%d, g_tracers[tracerType].mgr %p", static_cast<int32_t>(type), static_cast<void*>(mgr));
        return TRACE_FAILURE;
    }
    return mgr->op.tracerCreateFunc(tracer, objName, attr);
}

TraHandle TracerObjGet(TracerType type, const char* objName)
{
    Tracer* tracer = CheckedTracer(type, objName);
    if (tracer == nullptr) {
        return TRACE_FAILURE;
    }
    TracerMgr* mgr = MgrOf(*tracer);
    if (mgr == nullptr || mgr->op.tracerGetFunc == nullptr) {
        return TRACE_FAILURE;
    }
    return mgr->op.tracerGetFunc(tracer, objName);
}

TraStatus TracerObjSubmit(TraHandle handle, const void* buffer, uint32_t bufSize)
{
    if (handle < 1) {
        return TRACE_FAILURE;
    }
    TracerObject* obj = CheckedObject(handle);
    if (obj == nullptr) {
        return TRACE_FAILURE;
    }
    // `obj->data` may be read only after this succeeds; before it, a destroy could be freeing the
    // ring.
    if (!TracerObjectEnter(obj)) {
        TRACE_LOGE("object is not working, status=%d.", __atomic_load_n(&obj->status, __ATOMIC_RELAXED));
        return TRACE_FAILURE;
    }
    TraStatus ret = TraceRbLogWriteRbMsg(static_cast<RbLog*>(obj->data), static_cast<const char*>(buffer), bufSize);
    // Must run whether or not the write succeeded, because a count left behind would keep destroy
    // waiting.
    TracerObjectLeave(obj);
    return ret;
}

void TracerObjDestroy(TraHandle handle)
{
    // Create reports failure as -1, so destroying the result of a failed create does nothing and
    // leaves no record.
    if (handle < 0) {
        return;
    }
    if (handle == 0) {
        TRACE_LOGE("handle is null.");
        return;
    }
    // The slot's address names its tracer: its fields are read under that tracer's lock only.
    Tracer* tracer = nullptr;
    if (TracerObjectOf(handle, &tracer) == nullptr) {
        TRACE_LOGE("handle %ld is invalid.", static_cast<long>(handle));
        return;
    }
    TracerMgr* mgr = MgrOf(*tracer);
    if (mgr != nullptr && mgr->op.tracerDestroyFunc != nullptr) {
        (void)mgr->op.tracerDestroyFunc(tracer, handle);
    }
}

TraStatus TracerInit(void)
{
    TracerForkHandlersInstall();
    // Set before the loop, so that event calls made while a tracer registers or initialises
    // already find the binder.
    TraceEventSetBinder(&g_eventBinder);
    for (Tracer& tracer : g_tracers) {
        if (tracer.TracerRegisterFunc != nullptr && tracer.TracerRegisterFunc(&tracer) != TRACE_SUCCESS) {
            TRACE_LOGE("%s tracer register failed.", tracer.name);
            return TRACE_FAILURE;
        }
        // Loaded after the register call, which is what can set the pointer.
        TracerMgr* mgr = MgrOf(tracer);
        if (mgr != nullptr && mgr->op.tracerInitFunc != nullptr && mgr->op.tracerInitFunc(&tracer) != TRACE_SUCCESS) {
            TRACE_LOGE("%s tracer init failed.", tracer.name);
            return TRACE_FAILURE;
        }
    }
    if (TraceSignalRegister() != TRACE_SUCCESS) {
        TRACE_LOGE("tracer register signal failed.");
        return TRACE_FAILURE;
    }
    return TRACE_SUCCESS;
}

void TracerExit(void)
{
    TraceSignalUnregister();
    for (Tracer& tracer : g_tracers) {
        TracerMgr* mgr = MgrOf(tracer);
        // The exit operation runs first because it is reached through the manager that
        // unregistering may take away. A failure is only recorded, so the remaining tracers are
        // still shut down.
        if (mgr != nullptr && mgr->op.tracerExitFunc != nullptr && mgr->op.tracerExitFunc(&tracer) != TRACE_SUCCESS) {
            TRACE_LOGE("%s tracer exit failed.", tracer.name);
        }
        if (tracer.TracerUnregisterFunc != nullptr && tracer.TracerUnregisterFunc(&tracer) != TRACE_SUCCESS) {
            TRACE_LOGE("%s tracer unregister failed.", tracer.name);
        }
    }
    TraceEventSetBinder(nullptr);
}

TraStatus TracerSave(TracerType tracerType, bool syncFlag)
{
    (void)syncFlag;
    if (static_cast<uint32_t>(tracerType) >= TRACER_TYPE_MAX) {
        TRACE_LOGE("tracer type %d is invalid.", static_cast<int32_t>(tracerType));
        return TRACE_INVALID_PARAM;
    }
    TracerMgr* mgr = MgrOf(g_tracers[tracerType]);
    if (mgr == nullptr || mgr->op.tracerSaveFunc == nullptr || mgr->op.tracerReportFunc == nullptr) {
        TRACE_LOGE("tracer manager has not been inited or has been finalized");
        return TRACE_FAILURE;
    }
    // The save goes through the tracer's own event instead of calling the save operation here; the
    // check above only requires that both operations exist.
    return TraceEventReport(mgr->innerEvent);
}

TraStatus TracerSaveTracer(Tracer* tracer)
{
    TracerMgr* mgr = tracer != nullptr ? MgrOf(*tracer) : nullptr;
    if (mgr == nullptr || mgr->op.tracerSaveFunc == nullptr) {
        TRACE_LOGE("tracer manager has not been inited or has been finalized");
        return TRACE_FAILURE;
    }
    // The null object stands for the tracer as a whole; TracerSaveObj passes one slot to the same
    // operation.
    return mgr->op.tracerSaveFunc(tracer, nullptr);
}

TraStatus TracerSaveObj(TracerObject* obj)
{
    Tracer* tracer = nullptr;
    // The pointer is checked like a handle, so null becomes 0 and is refused, as is a pointer that
    // is not a slot.
    TracerMgr* mgr = TracerObjectOf(reinterpret_cast<TraHandle>(obj), &tracer) != nullptr ? MgrOf(*tracer) : nullptr;
    if (mgr == nullptr || mgr->op.tracerSaveFunc == nullptr) {
        TRACE_LOGE("tracer manager has not been inited or has been finalized");
        return TRACE_FAILURE;
    }
    return mgr->op.tracerSaveFunc(tracer, obj);
}

TraStatus TracerSaveBoundObj(TraHandle handle, TraEventHandle eventHandle, char* name)
{
    // Leaves the caller a valid empty string on the early failures below.
    name[0] = '\0';
    Tracer* tracer = nullptr;
    TracerObject* obj = TracerObjectOf(handle, &tracer);
    TracerMgr* mgr = obj != nullptr ? MgrOf(*tracer) : nullptr;
    if (mgr == nullptr) {
        TRACE_LOGE("tracer manager has not been inited or has been finalized");
        return TRACE_FAILURE;
    }
    char timeStr[TRACE_TIME_STR_LEN] = {};
    if (!TracerScheduleSaveTimeStr(timeStr)) {
        return TRACE_FAILURE;
    }
    // The binding is judged under the lock that destroy takes, so an object destroyed after the
    // report looked at its event, and one created in its slot since, are not saved for it.
    TraceLockGuard lock(&mgr->lock);
    (void)strcpy_s(name, TRACE_NAME_LEN, obj->name);
    // An object that is no longer bound counts as success with nothing saved, though `name` is
    // already filled.
    if (!IsBoundTo(obj, eventHandle)) {
        return TRACE_SUCCESS;
    }
    // Only the schedule tracer has objects.
    return TracerScheduleSaveObject(obj, timeStr);
}

TraStatus TraceBindEvent(TraHandle handle, TraEventHandle eventHandle)
{
    if (handle <= 0) {
        TRACE_LOGE("invalid handle %lld", static_cast<long long>(handle));
        TRACE_LOGE("trace bind event failed");
        return TRACE_INVALID_PARAM;
    }
    Tracer* tracer = nullptr;
    TracerObject* obj = CheckedObject(handle, &tracer);
    if (obj == nullptr) {
        TRACE_LOGE("trace bind event failed");
        return TRACE_FAILURE;
    }
    // Under the lock that create and destroy take: a destroyed object is never bound, and one
    // being destroyed is bound before its destroy leaves its events or not at all.
    TraceLockGuard lock(&MgrOf(*tracer)->lock);
    // A relaxed load is enough, as the lock already orders this against create and destroy.
    const int32_t status = __atomic_load_n(&obj->status, __ATOMIC_RELAXED);
    if (status != OBJ_STATUS_WORKING) {
        TRACE_LOGE("object is not working, status=%d.", status);
        TRACE_LOGE("trace bind event failed");
        return TRACE_FAILURE;
    }
    if (obj->relatedEventNum >= TRACER_OBJ_EVENT_MAX) {
        TRACE_LOGE("event bound to tracer exceeds the upper limit %u", TRACER_OBJ_EVENT_MAX);
        return TRACE_FAILURE;
    }
    // With 3 events bound, the new one goes to index 3 and the count becomes 4; at 64 the check
    // above refuses. Duplicates are not looked for, so an event bound twice takes two entries.
    obj->relatedEvent[obj->relatedEventNum++] = eventHandle;
    return TRACE_SUCCESS;
}

TraStatus TraceUnbindEvent(TraHandle handle, TraEventHandle eventHandle)
{
    if (handle <= 0) {
        TRACE_LOGE("invalid handle %lld", static_cast<long long>(handle));
        return TRACE_INVALID_PARAM;
    }
    Tracer* tracer = nullptr;
    TracerObject* obj = CheckedObject(handle, &tracer);
    if (obj == nullptr) {
        return TRACE_FAILURE;
    }
    TraceLockGuard lock(&MgrOf(*tracer)->lock);
    if (obj->relatedEventNum == 0) {
        TRACE_LOGE("tracer has no releated event");
        return TRACE_FAILURE;
    }
    for (uint8_t i = 0; i < obj->relatedEventNum; ++i) {
        if (obj->relatedEvent[i] == eventHandle) {
            // The last entry fills the gap, so order is not kept: removing B from A, B, C, D
            // leaves A, D, C. Only the first match goes.
            obj->relatedEvent[i] = obj->relatedEvent[obj->relatedEventNum - 1U];
            obj->relatedEventNum--;
            return TRACE_SUCCESS;
        }
    }
    TRACE_LOGE("event %lld has not been bound to handle %lld", static_cast<long long>(eventHandle),
               static_cast<long long>(handle));
    return TRACE_FAILURE;
}
