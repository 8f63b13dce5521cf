// The public entry points: the host-platform gate, debug records around the longer operations,
// and the hand-over to the module that owns the work.
#include "utrace/vtrace_api.h"

#include "utrace/event/trace_event.h"
#include "utrace/trace_attr.h"
#include "utrace/trace_client/trace_client.h"
#include "utrace/tracer/tracer.h"
#include "utrace/util/trace_log.h"

// Callers may provide their own definitions of these.
#define VTRACE_WEAK __attribute__((weak))

namespace {

// func is the public function's name, used only in the warning, so the log shows which call was
// refused.
bool Gate(const char* func)
{
    if (VtraceCheckSupported()) {
        return true;
    }
    TRACE_LOGW("%s is not supported on device side", func);
    return false;
}

bool ReportGate(const char* func)
{
    // The platform is checked first: off the host side one warning is written and the driver
    // version is not queried.
    if (!Gate(func)) {
        return false;
    }
    if (!VtraceCheckApiVersion()) {
        TRACE_LOGW("%s is not supported in current driver version", func);
        return false;
    }
    return true;
}

}  // namespace

VTRACE_WEAK TraHandle VtraceCreate(TracerType tracerType, const char* objName)
{
    // Handle functions refuse with TRACE_INVALID_PARAM, while status functions use
    // TRACE_UNSUPPORTED. Valid handles are positive, so callers should test for a value above 0
    // rather than for one error code.
    if (!Gate("VtraceCreate")) {
        return TRACE_INVALID_PARAM;
    }
    TRACE_LOGD("VtraceCreate start.");
    // Zeros select the defaults: 1024 records of 112 text bytes each. The null layout makes it a
    // text object, and exitSave is off. The struct lives on the stack and is gone once this
    // function returns.
    const TraceAttr attr = {false, 0, 0, nullptr};
    TraHandle handle = TracerObjCreate(tracerType, objName, &attr);
    TRACE_LOGD("VtraceCreate end.");
    return handle;
}

VTRACE_WEAK TraHandle VtraceCreateWithAttr(TracerType tracerType, const char* objName, const TraceAttr* attr)
{
    if (!Gate("VtraceCreate")) {
        return TRACE_INVALID_PARAM;
    }
    TRACE_LOGD("VtraceCreateWithAttr start.");
    TraHandle handle = TracerObjCreate(tracerType, objName, attr);
    TRACE_LOGD("VtraceCreateWithAttr end.");
    return handle;
}

VTRACE_WEAK TraHandle VtraceGetHandle(TracerType tracerType, const char* objName)
{
    if (!Gate("VtraceGetHandle")) {
        return TRACE_INVALID_PARAM;
    }
    return TracerObjGet(tracerType, objName);
}

VTRACE_WEAK TraStatus VtraceSubmit(TraHandle handle, const void* buffer, uint32_t bufSize)
{
    // Goes straight to the tracer with no gate and no log record, which keeps the path for
    // frequent calls short.
    return TracerObjSubmit(handle, buffer, bufSize);
}

VTRACE_WEAK void VtraceDestroy(TraHandle handle)
{
    // There is no return value, so the warning from Gate is the only sign of a refused call.
    if (!Gate("VtraceDestroy")) {
        return;
    }
    TRACE_LOGD("VtraceDestroy start.");
    TracerObjDestroy(handle);
    TRACE_LOGD("VtraceDestroy end.");
}

VTRACE_WEAK TraStatus VtraceSave(TracerType tracerType, bool syncFlag)
{
    if (!Gate("VtraceSave")) {
        return TRACE_UNSUPPORTED;
    }
    // The casts turn the enum and the bool into the int that %d expects.
    TRACE_LOGD("VtraceSave start, tracerType : %d, syncFlag %d", static_cast<int32_t>(tracerType),
               static_cast<int32_t>(syncFlag));
    TraStatus ret = TracerSave(tracerType, syncFlag);
    TRACE_LOGD("VtraceSave end, ret=%d.", ret);
    return ret;
}

void* VtraceStructEntryListInit(void)
{
    // The layout helpers are not gated. The result belongs in the list field of a
    // TraceStructEntry, whose address then goes into TraceAttr.handle for VtraceCreateWithAttr.
    return TracerStructEntryListInit();
}

void VtraceStructEntryName(TraceStructEntry* entry, const char* name)
{
    TracerStructEntryName(entry, name);
}

void VtraceStructItemSet(TraceStructEntry* entry, const char* name, uint8_t type, uint8_t mode, uint8_t bytes,
                         uint64_t length)
{
    TracerStructItemSet(entry, name, type, mode, bytes, length);
}

void VtraceStructEntryExit(TraceStructEntry* entry)
{
    // Comes last in the life of a layout: objects created with it share its field list, so destroy
    // them with VtraceDestroy first.
    TracerStructEntryExit(entry);
}

TraEventHandle VtraceEventCreate(const char* eventName)
{
    if (!Gate("VtraceEventCreate")) {
        return TRACE_INVALID_PARAM;
    }
    // Event functions write no debug records of their own; apart from the gate they return the
    // event module's answer unchanged.
    return TraceEventCreate(eventName);
}

TraEventHandle VtraceEventGetHandle(const char* eventName)
{
    if (!Gate("VtraceEventGetHandle")) {
        return TRACE_INVALID_PARAM;
    }
    return TraceEventGetHandle(eventName);
}

void VtraceEventDestroy(TraEventHandle eventHandle)
{
    if (!Gate("VtraceEventDestroy")) {
        return;
    }
    TraceEventDestroy(eventHandle);
}

TraStatus VtraceEventBindTrace(TraEventHandle eventHandle, TraHandle handle)
{
    if (!Gate("VtraceEventBindTrace")) {
        return TRACE_UNSUPPORTED;
    }
    // The event comes first and the trace object second. Both handles are intptr_t, so the
    // compiler does not notice swapped arguments.
    return TraceEventBindTrace(eventHandle, handle);
}

TraStatus VtraceEventSetAttr(TraEventHandle eventHandle, const TraceEventAttr* attr)
{
    if (!Gate("VtraceEventSetAttr")) {
        return TRACE_UNSUPPORTED;
    }
    return TraceEventSetAttr(eventHandle, attr);
}

TraStatus VtraceEventReport(TraEventHandle eventHandle)
{
    if (!Gate("VtraceEventReport")) {
        return TRACE_UNSUPPORTED;
    }
    return TraceEventReport(eventHandle);
}

VTRACE_WEAK TraStatus VtraceReportStart(int32_t devId)
{
    // Needs both the host side and a suitable driver version; either one missing gives the same
    // TRACE_UNSUPPORTED, and only the warning text tells them apart.
    if (!ReportGate("VtraceReportStart")) {
        return TRACE_UNSUPPORTED;
    }
    return VtraceClientStart(devId);
}

VTRACE_WEAK void VtraceReportStop(int32_t devId)
{
    // Passes the same two checks as the start, so where VtraceReportStart was refused on these
    // grounds, the stop does not reach the client either.
    if (!ReportGate("VtraceReportStop")) {
        return;
    }
    VtraceClientStop(devId);
}
