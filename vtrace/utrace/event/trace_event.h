#ifndef VTRACE_UTRACE_EVENT_TRACE_EVENT_H
#define VTRACE_UTRACE_EVENT_TRACE_EVENT_H

// Named events, unique by name, in one process-wide list. Reporting an event saves the objects and
// the tracer bound to it. One event lock serialises every change to the events and their
// bindings, so an event cannot be destroyed or created twice while another thread uses it; a
// report takes what its save needs under that lock and saves after releasing it, so the event
// calls of other threads never wait for a save's files. Lock order: the event lock, then a tracer
// lock.
//
// Events stand below the tracers: to them an object or a tracer is a handle, and what they ask of
// it (the object side of a binding, a save) goes through the binder that the tracer layer hands in
// at its start-up, as it hands its signal-time save to the signal layer.

#include "utrace/trace_types.h"

#define TRACE_EVENT_OBJ_MAX 5U
#define TRACE_EVENT_PROCESS_TYPE_MAX 2U

typedef TraStatus (*ProcessFunc)(const void* node);
typedef TraStatus (*probeFunc)(const void* node);

typedef struct {
    int32_t interval;
    probeFunc func;
} EventProbeInfo;

typedef struct {
    char eventName[TRACE_NAME_LEN];
    TraHandle relatedTraceObj[TRACE_EVENT_OBJ_MAX];
    ProcessFunc processFunc;
    EventProbeInfo probe;
    TraceEventAttr attr;
    TracerHandle relatedTracer;
    uint8_t relatedTraceObjNum;
    uint16_t reportNum;
} TraceEventNode;

typedef struct {
    // The object side of a bind and of an unbind (0, -1, or -2 for a handle that is not positive).
    TraStatus (*bindObject)(TraHandle handle, TraEventHandle eventHandle);
    TraStatus (*unbindObject)(TraHandle handle, TraEventHandle eventHandle);
    // Saves of a report: the whole tracer; one object while it is still bound to the event, its
    // name written into `name` (TRACE_NAME_LEN bytes).
    TraStatus (*saveTracer)(TracerHandle tracer);
    TraStatus (*saveObject)(TraHandle handle, TraEventHandle eventHandle, char* name);
} TraceEventBinder;

// NULL takes the binder back: binds and saves are then refused.
void TraceEventSetBinder(const TraceEventBinder* binder);

extern "C" {
TRACE_EXPORT TraStatus TraceEventInit(void);
TRACE_EXPORT void TraceEventExit(void);
TRACE_EXPORT TraEventHandle TraceEventCreate(const char* eventName);
TRACE_EXPORT TraEventHandle TraceEventGetHandle(const char* eventName);
TRACE_EXPORT void TraceEventDestroy(TraEventHandle eventHandle);
TRACE_EXPORT TraStatus TraceEventBindTracer(TraEventHandle eventHandle, TracerHandle tracer);
TRACE_EXPORT TraStatus TraceEventUnbindTracer(TraEventHandle eventHandle, TracerHandle tracer);
TRACE_EXPORT TraStatus TraceEventBindTrace(TraEventHandle eventHandle, TraHandle handle);
TRACE_EXPORT TraStatus TraceEventUnbindTrace(TraEventHandle eventHandle, TraHandle handle);
TRACE_EXPORT TraStatus TraceEventSetAttr(TraEventHandle eventHandle, const TraceEventAttr* attr);
TRACE_EXPORT TraStatus TraceEventReport(TraEventHandle eventHandle);
}

// Hold the event lock across fork(), so that a child never inherits it held by a thread it lacks.
void TraceEventForkLock();
void TraceEventForkUnlock();

// Removes an object being destroyed from every event it is bound to.
void TraceEventUnbindObject(TraHandle handle);

#endif
