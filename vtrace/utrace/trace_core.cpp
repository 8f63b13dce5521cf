/*
 * Brings the tracing modules up one after another and takes them down again. The attributes come
 * first, and the support check after them decides whether the other modules are touched, in setup
 * and teardown alike. Each setup step runs only once the one before it has returned TRACE_SUCCESS.
 */
#include "utrace/trace_core.h"

#include "utrace/event/trace_event.h"
#include "utrace/recorder/trace_recorder.h"
#include "utrace/trace_attr.h"
#include "utrace/trace_client/trace_client.h"
#include "utrace/trace_signal.h"
#include "utrace/trace_stackcore/trace_stackcore.h"
#include "utrace/tracer/tracer.h"
#include "utrace/util/trace_log.h"

void TraceInit(void)
{
    TraStatus ret = TraceAttrInit();
    if (ret != TRACE_SUCCESS) {
        TRACE_LOGE("init attr failed, ret=%d.", ret);
        return;
    }
    if (!VtraceCheckSupported()) {
        TRACE_LOGI("vtrace is not supported, init nothing.");
        return;
    }
    if ((ret = TraceRecorderInit()) != TRACE_SUCCESS) {
        TRACE_LOGE("init recorder failed, ret=%d.", ret);
        return;
    }
    if ((ret = TraceEventInit()) != TRACE_SUCCESS) {
        TRACE_LOGE("init event failed, ret=%d.", ret);
        return;
    }
    if ((ret = TraceSignalInit()) != TRACE_SUCCESS) {
        TRACE_LOGE("init signal failed, ret=%d.", ret);
        return;
    }
    if ((ret = TraceStackInit()) != TRACE_SUCCESS) {
        TRACE_LOGE("init stackcore failed, ret=%d.", ret);
        return;
    }
    if ((ret = TracerInit()) != TRACE_SUCCESS) {
        TRACE_LOGE("init tracer failed, ret=%d.", ret);
        return;
    }
    if ((ret = VtraceClientInit()) != TRACE_SUCCESS) {
        TRACE_LOGE("init trace client failed, ret=%d.", ret);
        return;
    }
    TRACE_LOGI("trace init success.");
}

void TraceExit(void)
{
    // Asked again, not remembered from TraceInit: where tracing is unsupported, only the
    // attributes were filled and only they are taken down.
    if (VtraceCheckSupported()) {
        VtraceClientExit();
        TracerExit();
        TraceStackExit();
        TraceSignalExit();
        TraceEventExit();
        TraceRecorderExit();
    }
    // Outside the check, because TraceInit fills the attributes before it asks whether tracing is
    // supported.
    TraceAttrExit();
}
