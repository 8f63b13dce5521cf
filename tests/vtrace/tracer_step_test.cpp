// Steps inside the library that its exports do not reach (a destroy half done, the recorder's ring
// lock held by another thread): this program links the library's objects, not the shared library.
#include "trace_library_setup.h"
#include "utils/trace_system.h"
#include "utrace/recorder/trace_recorder_internal.h"
#include "utrace/tracer/tracer_schedule.h"
#include "utrace/vtrace_api.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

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
    ASSERT_EQ(TracerScheduleObjProbe(mgr, twice), 0);
    TraHandle later = early > 0 ? early : VtraceCreate(TRACER_TYPE_SCHEDULE, "later");
    ASSERT_EQ(later, twice);
    EXPECT_EQ(VtraceSubmit(later, "alive", 5), 0);
}

TEST_F(TracerStepTest, DestroyReleasesItsOwnSlotWhileAnotherDestroyIsHalfDone)
{
    TraEventHandle event = VtraceEventCreate("kept");
    ASSERT_GT(event, 0);
    TraHandle first = VtraceCreate(TRACER_TYPE_SCHEDULE, "first");
    TraHandle second = VtraceCreate(TRACER_TYPE_SCHEDULE, "second");
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    TracerMgr* mgr = g_tracers[TRACER_TYPE_SCHEDULE].mgr;
    // One destroy has retired its object and not yet taken it out of the events, when a second
    // destroy runs whole and a create binds a new object to the event.
    ASSERT_EQ(TracerScheduleObjRetire(mgr, first), 0);
    VtraceDestroy(second);
    TraHandle fresh = VtraceCreate(TRACER_TYPE_SCHEDULE, "fresh");
    EXPECT_EQ(fresh, second) << "the slot of an object that events may still list was handed out";
    ASSERT_EQ(VtraceEventBindTrace(event, fresh), 0);
    ASSERT_EQ(VtraceSubmit(fresh, "record", 6), 0);
    // The first destroy goes on: it leaves the events and releases its slot.
    TraceEventUnbindObject(first);
    ASSERT_EQ(TracerScheduleObjProbe(mgr, first), 0);
    velmarlog::ClearRecords();
    EXPECT_EQ(VtraceEventReport(event), 0);
    EXPECT_EQ(CountMessages(DLOG_WARN, "trace event [kept] has not been bound to tracer, ignored"), 0);
    EXPECT_EQ(VtraceSubmit(fresh, "record", 6), 0);
    EXPECT_EQ(VtraceCreate(TRACER_TYPE_SCHEDULE, "again"), first);
}

TEST_F(TracerStepTest, DestroyWhoseDeleteNodeCannotBeQueuedStillLeavesItsEvents)
{
    TraEventHandle event = VtraceEventCreate("left");
    ASSERT_GT(event, 0);
    TraHandle stuck = VtraceCreate(TRACER_TYPE_SCHEDULE, "stuck");
    ASSERT_GT(stuck, 0);
    ASSERT_EQ(VtraceEventBindTrace(event, stuck), 0);
    TracerMgr* mgr = g_tracers[TRACER_TYPE_SCHEDULE].mgr;
    // A delete list that takes no more nodes.
    const uint32_t count = mgr->deletList.cnt;
    mgr->deletList.cnt = UINT32_MAX - 1U;
    velmarlog::ClearRecords();
    VtraceDestroy(stuck);
    mgr->deletList.cnt = count;
    EXPECT_EQ(CountMessages(DLOG_ERROR, "insert node to list failed."), 1);
    // Idle with its ring until the tracer exits: it takes no record and its slot is not reused.
    EXPECT_NE(VtraceSubmit(stuck, "record", 6), 0);
    EXPECT_NE(VtraceCreate(TRACER_TYPE_SCHEDULE, "next"), stuck);
    velmarlog::ClearRecords();
    EXPECT_EQ(VtraceEventReport(event), 0);
    EXPECT_EQ(CountMessages(DLOG_WARN, "trace event [left] has not been bound to tracer, ignored"), 1);
}

TEST_F(TracerStepTest, ChildForkedWhileAnotherThreadHoldsTheRecorderRingMakesItsDirectory)
{
    // Another thread inside the ring (as a device receive thread entering its event directory is)
    // when this one forks: the child must not inherit the lock held.
    std::atomic<bool> holding{false};
    std::thread holder([&holding] {
        (void)TraceLockGet(&g_recorderMgr->lock);
        holding.store(true, std::memory_order_release);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        (void)TraceLockRelease(&g_recorderMgr->lock);
    });
    while (!holding.load(std::memory_order_acquire)) {
        std::this_thread::yield();
    }
    vtrace_test::ChildExit exit = vtrace_test::RunInChildWithin(5, [] {
        const char time[] = "20261227010203";
        TraceDirInfo* dir = TraceRecorderGetDir(time, static_cast<uint32_t>(std::strlen(time)), 7, "forked");
        if (dir == nullptr) {
            return 1;
        }
        TraceFree(dir);
        return 0;
    });
    holder.join();
    EXPECT_FALSE(exit.timedOut) << "the child waited for a lock no thread of its own holds";
    EXPECT_EQ(exit.code, 0);
}

}  // namespace
