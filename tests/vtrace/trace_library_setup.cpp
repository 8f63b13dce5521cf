#include "trace_library_setup.h"

#include "utrace/event/trace_event.h"
#include "utrace/recorder/trace_recorder.h"
#include "utrace/trace_attr.h"
#include "utrace/trace_signal.h"
#include "utrace/tracer/tracer.h"
#include "velmar_hal/hal_control.h"

#include <cstdlib>

namespace vtrace_test {

void TraceLibraryTest::SetUp()
{
    velmar_hal::ResetAnswers();
    setenv("VELMAR_WORK_PATH", root_.Path().c_str(), 1);
    ASSERT_EQ(TraceAttrInit(), TRACE_SUCCESS);
    ASSERT_TRUE(VtraceCheckSupported());
    ASSERT_EQ(TraceRecorderInit(), TRACE_SUCCESS);
    ASSERT_EQ(TraceEventInit(), TRACE_SUCCESS);
    ASSERT_EQ(TraceSignalInit(), TRACE_SUCCESS);
    ASSERT_EQ(TracerInit(), TRACE_SUCCESS);
    velmarlog::ClearRecords();
}

void TraceLibraryTest::TearDown()
{
    TracerExit();
    TraceSignalExit();
    TraceEventExit();
    TraceRecorderExit();
    TraceAttrExit();
    unsetenv("VELMAR_WORK_PATH");
}

}  // namespace vtrace_test
