#ifndef VTRACE_UTRACE_TRACER_TRACER_H
#define VTRACE_UTRACE_TRACER_TRACER_H

// Tracers and their trace objects. Three tracer kinds exist by number; only the schedule tracer
// has a manager, with 100 object slots. A TraHandle is the address of a slot: every entry point
// checks that it is one before using it.
//
// Submit takes no lock. Each slot counts the submits (and signal-time saves) inside it; destroy
// marks the slot idle first and waits for that count to fall to zero before it frees the ring, so
// no reader or writer is ever left in freed memory.

#include "utils/trace_lock.h"
#include "utrace/event/trace_event.h"
#include "utrace/trace_types.h"
#include "utrace/util/trace_list.h"

#define TRACER_OBJ_NUM 100U
#define TRACER_OBJ_EVENT_MAX 64U
#define TRACER_NAME_LEN 16U

typedef enum { OBJ_STATUS_INIT = 0, OBJ_STATUS_WORKING = 1, OBJ_STATUS_IDLE = 2 } ObjStatus;

typedef struct {
    char name[TRACE_NAME_LEN];
    int32_t status;    // ObjStatus; atomic
    int32_t pid;       // creating process
    void* data;        // RbLog*, NULL when free
    bool exitSave;
    uint8_t tracerType;
    uint8_t relatedEventNum;
    TraEventHandle relatedEvent[TRACER_OBJ_EVENT_MAX];
    uint32_t inFlight;  // atomic: submits and signal saves using `data`
} TracerObject;

typedef struct {
    uint64_t interval;
    intptr_t handle;
} TracerDeleteNode;

struct Tracer;

typedef struct {
    TraStatus (*tracerInitFunc)(Tracer* tracer);
    TraStatus (*tracerExitFunc)(Tracer* tracer);
    TraStatus (*tracerSaveFunc)(Tracer* tracer, TracerObject* obj);
    TraStatus (*tracerReportFunc)(Tracer* tracer, TracerObject* obj);
    TraHandle (*tracerCreateFunc)(Tracer* tracer, const char* name, const TraceAttr* attr);
    TraHandle (*tracerGetFunc)(Tracer* tracer, const char* name);
    TraStatus (*tracerSubmitFunc)(Tracer* tracer, TraHandle handle, const void* buffer, uint32_t size);
    TraStatus (*tracerDestroyFunc)(Tracer* tracer, TraHandle handle);
} TracerOperate;

typedef struct {
    int32_t rbType;
    int32_t ouputType;
    TraEventHandle innerEvent;
    TraceLock lock;
    TracerObject obj[TRACER_OBJ_NUM];
    TraceList deletList;
    TracerOperate op;
} TracerMgr;

struct Tracer {
    char name[TRACER_NAME_LEN];
    TraStatus (*TracerRegisterFunc)(Tracer* tracer);
    TraStatus (*TracerUnregisterFunc)(Tracer* tracer);
    TracerMgr* mgr;  // atomic pointer: read by submits without the lock
};

extern Tracer g_tracers[TRACER_TYPE_MAX];

extern "C" {
TRACE_EXPORT TraHandle TracerObjCreate(TracerType type, const char* objName, const TraceAttr* attr);
TRACE_EXPORT TraHandle TracerObjGet(TracerType type, const char* objName);
TRACE_EXPORT TraStatus TracerObjSubmit(TraHandle handle, const void* buffer, uint32_t bufSize);
TRACE_EXPORT void TracerObjDestroy(TraHandle handle);

TRACE_EXPORT TraStatus TracerInit(void);
TRACE_EXPORT void TracerExit(void);
TRACE_EXPORT TraStatus TracerSave(TracerType tracerType, bool syncFlag);
TRACE_EXPORT TraStatus TracerSaveTracer(Tracer* tracer);
TRACE_EXPORT TraStatus TracerSaveObj(TracerObject* obj);

TRACE_EXPORT void* TracerStructEntryListInit(void);
TRACE_EXPORT void TracerStructEntryName(TraceStructEntry* entry, const char* name);
TRACE_EXPORT void TracerStructItemSet(TraceStructEntry* entry, const char* name, uint8_t type, uint8_t mode,
                                      uint8_t bytes, uint64_t length);
TRACE_EXPORT void TracerStructEntryExit(TraceStructEntry* entry);

// Object side of event binding, under the object's tracer lock; callers hold the event lock.
TRACE_EXPORT TraStatus TraceBindEvent(TraHandle handle, TraEventHandle eventHandle);
TRACE_EXPORT TraStatus TraceUnbindEvent(TraHandle handle, TraEventHandle eventHandle);
}

// The slot that `handle` addresses in any tracer, or NULL for a value that is not one; `owner`,
// when given, receives the tracer of the slot.
TracerObject* TracerObjectOf(TraHandle handle, Tracer** owner = nullptr);

// The save of one object for the report of an event: saved only while it is still bound to the
// event, judged under its tracer's lock. Its name goes into `name` (TRACE_NAME_LEN bytes).
TraStatus TracerSaveBoundObj(TraHandle handle, TraEventHandle eventHandle, char* name);

// Keeps an object's ring alive while it is used without the tracer lock: true when the object is
// working and its ring may be used until TracerObjectLeave. Signal-safe.
bool TracerObjectEnter(TracerObject* obj);
void TracerObjectLeave(TracerObject* obj);

// Lets a forked child use the library and exit: installed once per process by TracerInit.
void TracerForkHandlersInstall();

#endif
