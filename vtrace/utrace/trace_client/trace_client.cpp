// Placeholder of the device trace client until its receive threads exist: init and exit have
// nothing to set up, and a start is refused with a record.
#include "utrace/trace_client/trace_client.h"

#include "utrace/util/trace_log.h"

TraStatus VtraceClientInit(void)
{
    return TRACE_SUCCESS;
}

void VtraceClientExit(void) {}

TraStatus VtraceClientStart(int32_t devId)
{
    TRACE_LOGE("device trace collection is not available, devId=%d.", devId);
    return TRACE_FAILURE;
}

void VtraceClientStop(int32_t devId)
{
    TRACE_LOGE("device trace collection is not available, devId=%d.", devId);
}
