// Steps inside a destroy that the library's exports do not reach: this program links the
// library's objects, not the shared library.
#include "trace_library_setup.h"
#include "utrace/tracer/tracer_schedule.h"
#include "utrace/vtrace_api.h"

#include <gtest/gtest.h>

namespace {

using vtrace_test::CountMessages;

class TracerStepTest : public vtrace_test::TraceLibraryTest {};

TEST_F(TracerStepTest, DestroyOfAnObjectAlreadyBeingDestroyedIsRefused)
{
    // Every other slot taken: a create can only reuse the slot being destroyed.
    for (int i = 0; i < 99; ++i) {
        ASSERT_GT(VtraceCreate(TRACER_TYPE_SCHEDULE, "filler"), 0);
    }
    TraHandle twice = VtraceCreate(TRACER_TYPE_SCHEDULE, "twice");
    ASSERT_GT(twice, 0);
    TracerMgr* mgr = g_tracers[TRACER_TYPE_SCHEDULE].mgr;
    // A first destroy that has done its locked part and not yet released the slot.
    ASSERT_EQ(TracerScheduleObjRetire(mgr, twice), 0);
    velmarlog::ClearRecords();
    VtraceDestroy(twice);
    EXPECT_EQ(CountMessages(DLOG_ERROR, "object is not working, status=2."), 1);
    // The slot stays the first destroy's until its probe: no create gets it before, and the
    // object made after the probe stays alive.
    TraHandle early = VtraceCreate(TRACER_TYPE_SCHEDULE, "later");
    EXPECT_EQ(early, -1);
    ASSERT_EQ(TracerScheduleObjProbe(mgr), 0);
    TraHandle later = early > 0 ? early : VtraceCreate(TRACER_TYPE_SCHEDULE, "later");
    ASSERT_EQ(later, twice);
    EXPECT_EQ(VtraceSubmit(later, "alive", 5), 0);
}

}  // namespace
