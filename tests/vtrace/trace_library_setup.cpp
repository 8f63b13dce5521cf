/*
 * Brings the library up before each test and down after it; the work path is set before TraceInit
 * and removed only after TraceExit.
 */
#include "trace_library_setup.h"

#include "utrace/trace_core.h"
#include "velmar_hal/hal_control.h"

#include <cstdlib>

namespace vtrace_test {

void TraceLibraryTest::SetUp()
{
    velmar_hal::ResetAnswers();
    setenv("VELMAR_WORK_PATH", root_.Path().c_str(), 1);
    velmarlog::ClearRecords();
    TraceInit();
    ASSERT_EQ(CountMessages(DLOG_INFO, "trace init success."), 1);
    // Drops the records of the init so that tests count only their own.
    velmarlog::ClearRecords();
}

void TraceLibraryTest::TearDown()
{
    TraceExit();
    unsetenv("VELMAR_WORK_PATH");
}

}  // namespace vtrace_test
