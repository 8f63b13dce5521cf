// Named events: names, bindings on both sides, report limits and what a report saves.
#include "trace_files.h"
#include "trace_library_setup.h"
#include "utrace/tracer/tracer.h"
#include "utrace/vtrace_api.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vtrace_test::CountMessages;
using vtrace_test::FindFilesContaining;

class TraceEventTest : public vtrace_test::TraceLibraryTest {
protected:
    // The searched text ends in the start of the event name, so use this only with an event called
    // "ev"; saves for other names such as "kept" are not counted.
    int Saves() { return CountMessages(DLOG_DEBUG, "save trace obj for event ev"); }
};

TEST_F(TraceEventTest, NamesAreUniqueAndShorterThanThirtyTwo)
{
    // 31 characters are the longest name: with the terminating zero they fill 32 bytes.
    EXPECT_GT(VtraceEventCreate(std::string(31, 'e').c_str()), 0);
    EXPECT_EQ(VtraceEventCreate(std::string(32, 'e').c_str()), -1);
    EXPECT_EQ(CountMessages(DLOG_ERROR, "size of event name exceeds the upper limit of 32"), 1);
    EXPECT_EQ(VtraceEventCreate(nullptr), -1);
    // Refused as a duplicate of the first name above. The next name is taken as well, because the
    // library already has that event once the fixture has initialised it.
    EXPECT_EQ(VtraceEventCreate(std::string(31, 'e').c_str()), -1);
    EXPECT_EQ(VtraceEventCreate("trace_inner_event"), -1);
    EXPECT_EQ(CountMessages(DLOG_ERROR, "duplicated trace event name trace_inner_event"), 1);
    EXPECT_EQ(VtraceEventGetHandle("nothing"), -1);
}

TEST_F(TraceEventTest, InnerEventSavesEveryObjectLikeSave)
{
    // The object is never bound to an event; the inner event saves it all the same.
    TraHandle h = VtraceCreate(TRACER_TYPE_SCHEDULE, "all");
    ASSERT_EQ(VtraceSubmit(h, "x", 1), 0);
    TraEventHandle inner = VtraceEventGetHandle("trace_inner_event");
    ASSERT_GT(inner, 0);
    EXPECT_EQ(VtraceEventReport(inner), 0);
    EXPECT_EQ(FindFilesContaining(Root(), "schedule_tracer_all.txt").size(), 1U);
}

TEST_F(TraceEventTest, ReportSavesOnlyBoundObjectsWithinTheLimit)
{
    TraHandle bound = VtraceCreate(TRACER_TYPE_SCHEDULE, "obj");
    TraHandle other = VtraceCreate(TRACER_TYPE_SCHEDULE, "other");
    ASSERT_EQ(VtraceSubmit(bound, "b", 1), 0);
    ASSERT_EQ(VtraceSubmit(other, "o", 1), 0);
    TraEventHandle ev = VtraceEventCreate("ev");
    ASSERT_EQ(VtraceEventBindTrace(ev, bound), 0);

    // Traced through: limit 2 saves two of three reports and leaves the count at 2. Limit 0 means
    // no limit, and its four saves are not counted, or the count would be 6. Limit 3 therefore has
    // room for one more save before the second report is turned away.
    struct Case {
        uint16_t limit;
        int reports;
        int saves;
    } cases[] = {{2, 3, 2}, {0, 4, 4}, {3, 2, 1}};  // reportNum is never reset: 2 already counted
    for (const Case& c : cases) {
        velmarlog::ClearRecords();
        TraceEventAttr attr = {c.limit, 1};
        ASSERT_EQ(VtraceEventSetAttr(ev, &attr), 0);
        for (int i = 0; i < c.reports; ++i) {
            // A report over the limit still returns 0; only the warning shows that nothing was
            // saved.
            EXPECT_EQ(VtraceEventReport(ev), 0);
        }
        EXPECT_EQ(Saves(), c.saves) << c.limit;
        EXPECT_EQ(CountMessages(DLOG_WARN, "reports has reached the upper limit"), c.reports - c.saves);
    }
    // The cases add up to seven saves, but how many files they end up in is left open here.
    EXPECT_GT(FindFilesContaining(Root(), "schedule_tracer_obj.txt").size(), 0U);
    EXPECT_TRUE(FindFilesContaining(Root(), "schedule_tracer_other.txt").empty());
}

TEST_F(TraceEventTest, BindingLimitsAndRefusals)
{
    TraEventHandle ev = VtraceEventCreate("ev");
    // Five objects of the same name fill the event, which shows that the limit counts objects and
    // that their names need not differ.
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(VtraceEventBindTrace(ev, VtraceCreate(TRACER_TYPE_SCHEDULE, "o")), 0);
    }
    TraHandle sixth = VtraceCreate(TRACER_TYPE_SCHEDULE, "sixth");
    EXPECT_EQ(VtraceEventBindTrace(ev, sixth), -1);
    EXPECT_EQ(CountMessages(DLOG_ERROR, "trace bound to event exceeds the upper limit 5"), 1);

    // An event with free places, so that the refusals below cannot come from the limit of 5.
    TraEventHandle fresh = VtraceEventCreate("fresh");
    EXPECT_EQ(VtraceEventBindTrace(fresh, 0), -2);
    // One past a real handle is not zero but names no object, which gives -1 where the zero handle
    // gives -2.
    EXPECT_EQ(VtraceEventBindTrace(fresh, sixth + 1), -1);
    // The address of a local variable is a non-zero handle that belongs to no event. Bind answers
    // it with -2 and report with -1, while destroy returns nothing and can be judged only by its
    // record.
    long local = 0;
    TraEventHandle foreign = reinterpret_cast<TraEventHandle>(&local);
    EXPECT_EQ(VtraceEventBindTrace(foreign, sixth), -2);
    EXPECT_EQ(VtraceEventReport(foreign), -1);
    EXPECT_EQ(CountMessages(DLOG_ERROR, "vtrace event report failed"), 1);
    VtraceEventDestroy(foreign);
    EXPECT_EQ(CountMessages(DLOG_ERROR, "vtrace destroy event failed"), 1);
    // 3 is the first processType beyond the allowed range.
    TraceEventAttr bad = {0, 3};
    EXPECT_EQ(VtraceEventSetAttr(fresh, &bad), -2);
    EXPECT_EQ(CountMessages(DLOG_ERROR, "processType out of range [0, 2]"), 1);
    EXPECT_EQ(VtraceEventSetAttr(fresh, nullptr), -2);
}

TEST_F(TraceEventTest, DestroyUnbindsBothSides)
{
    TraHandle h = VtraceCreate(TRACER_TYPE_SCHEDULE, "gone");
    TraEventHandle ev = VtraceEventCreate("ev");
    TraEventHandle kept = VtraceEventCreate("kept");
    ASSERT_EQ(VtraceEventBindTrace(ev, h), 0);
    ASSERT_EQ(VtraceEventBindTrace(kept, h), 0);

    VtraceEventDestroy(ev);
    EXPECT_EQ(VtraceEventGetHandle("ev"), -1);
    // The handle is the object's address, so the cast reaches its own count of events: two were
    // bound and one is left.
    EXPECT_EQ(reinterpret_cast<TracerObject*>(h)->relatedEventNum, 1);

    // Now the other direction: destroying the object has to take it out of "kept", or the report
    // would reach a destroyed object. An event without objects reports 0 and a warning.
    VtraceDestroy(h);
    velmarlog::ClearRecords();
    EXPECT_EQ(VtraceEventReport(kept), 0);
    EXPECT_EQ(CountMessages(DLOG_WARN, "trace event [kept] has not been bound to tracer, ignored"), 1);
}

TEST_F(TraceEventTest, OnlyAWorkingObjectIsBoundAndADestroyedOneLeavesTheEvent)
{
    TraEventHandle ev = VtraceEventCreate("ev");
    // More destroyed objects than an event holds: each bind is refused and takes no place.
    for (int i = 0; i < 6; ++i) {
        TraHandle gone = VtraceCreate(TRACER_TYPE_SCHEDULE, "gone");
        ASSERT_GT(gone, 0);
        VtraceDestroy(gone);
        // Cleared in every round so that each refusal is seen to log its own two records.
        velmarlog::ClearRecords();
        EXPECT_EQ(VtraceEventBindTrace(ev, gone), -1) << i;
        EXPECT_EQ(CountMessages(DLOG_ERROR, "object is not working, status=0."), 1) << i;
        EXPECT_EQ(CountMessages(DLOG_ERROR, "trace bind event failed"), 1) << i;
    }
    TraHandle live = VtraceCreate(TRACER_TYPE_SCHEDULE, "live");
    ASSERT_EQ(VtraceSubmit(live, "l", 1), 0);
    // Succeeds only if none of the six refusals above used up one of the event's five places.
    ASSERT_EQ(VtraceEventBindTrace(ev, live), 0);
    EXPECT_EQ(VtraceEventReport(ev), 0);
    EXPECT_EQ(FindFilesContaining(Root(), "schedule_tracer_live.txt").size(), 1U);

    // The object made in the destroyed one's slot is not bound: the report saves nothing.
    VtraceDestroy(live);
    TraHandle next = VtraceCreate(TRACER_TYPE_SCHEDULE, "next");
    // The same handle value has to come back, or the rest would prove nothing: a binding left
    // behind for "live" would now point at "next" and save it.
    ASSERT_EQ(next, live);
    ASSERT_EQ(VtraceSubmit(next, "n", 1), 0);
    velmarlog::ClearRecords();
    EXPECT_EQ(VtraceEventReport(ev), 0);
    EXPECT_EQ(CountMessages(DLOG_WARN, "trace event [ev] has not been bound to tracer, ignored"), 1);
    EXPECT_TRUE(FindFilesContaining(Root(), "schedule_tracer_next.txt").empty());
}

}  // namespace
