// Trace objects in the schedule tracer's slots: creation limits, lookup, submit and destroy, handle
// checks, binary layouts and the object side of event binding.
#include "trace_library_setup.h"
#include "utrace/ringbuffer/trace_rb_log.h"
#include "utrace/tracer/tracer.h"
#include "utrace/vtrace_api.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vtrace_test::CountMessages;
using vtrace_test::Messages;

// A name of its own for the shared fixture, which gives these tests their own suite.
class TracerObjectTest : public vtrace_test::TraceLibraryTest {};

TEST_F(TracerObjectTest, HundredSlotsThenAFreedSlotIsReusedWithItsHandle)
{
    std::vector<TraHandle> handles;
    for (int i = 0; i < 100; ++i) {
        TraHandle h = VtraceCreate(TRACER_TYPE_SCHEDULE, ("obj" + std::to_string(i)).c_str());
        ASSERT_GT(h, 0) << i;
        handles.push_back(h);
    }
    velmarlog::ClearRecords();
    // Running out of slots is reported by the return value alone; no error record is written.
    EXPECT_EQ(VtraceCreate(TRACER_TYPE_SCHEDULE, "one_more"), -1);
    EXPECT_TRUE(Messages(DLOG_ERROR).empty());

    VtraceDestroy(handles[42]);
    // All other slots are taken, so the new object can only land in the freed one. The equal
    // handle shows that a handle identifies the slot, not the object's lifetime.
    EXPECT_EQ(VtraceCreate(TRACER_TYPE_SCHEDULE, "reused"), handles[42]);
    EXPECT_EQ(VtraceGetHandle(TRACER_TYPE_SCHEDULE, "reused"), handles[42]);
}

TEST_F(TracerObjectTest, CreateRefusals)
{
    // One creation attempt with its expected outcome. 31 characters and the terminator fit the
    // ring buffer's name and 32 do not. The progress and statistics types are valid but have no
    // manager here, while type 3 is out of range.
    struct Case {
        TracerType type;
        std::string name;
        bool nullName;
        const char* error;  // nullptr: accepted
    } cases[] = {
        {TRACER_TYPE_SCHEDULE, std::string(31, 'n'), false, nullptr},
        {TRACER_TYPE_SCHEDULE, std::string(32, 'n'), false, "strcpy_s ring buffer name failed"},
        {TRACER_TYPE_SCHEDULE, "", true, "invalid ptr parameter [objName](NULL)."},
        // No save could make their file "schedule_tracer_<name>.txt".
        {TRACER_TYPE_SCHEDULE, "a/b", false, "invalid object name [a/b], it makes no trace file name."},
        {TRACER_TYPE_SCHEDULE, "/", false, "invalid object name [/], it makes no trace file name."},
        {TRACER_TYPE_SCHEDULE, "../x", false, "invalid object name [../x], it makes no trace file name."},
        {TRACER_TYPE_PROGRESS, "p", false, "1, g_tracers[tracerType].mgr (nil)"},
        {TRACER_TYPE_STATISTICS, "s", false, "2, g_tracers[tracerType].mgr (nil)"},
        {TRACER_TYPE_MAX, "m", false, "tracer type 3 is invalid."},
    };
    for (const Case& c : cases) {
        velmarlog::ClearRecords();
        TraHandle h = VtraceCreate(c.type, c.nullName ? nullptr : c.name.c_str());
        if (c.error == nullptr) {
            EXPECT_GT(h, 0) << c.name;
        } else {
            EXPECT_EQ(h, -1) << c.name;
            EXPECT_EQ(CountMessages(DLOG_ERROR, c.error), 1) << c.error;
        }
        // The lookup has to agree with the creation: it returns the same handle for an accepted
        // object and -1 for each refused combination, the null name and the invalid type included.
        EXPECT_EQ(VtraceGetHandle(c.type, c.nullName ? nullptr : c.name.c_str()), c.error == nullptr ? h : -1);
    }
}

TEST_F(TracerObjectTest, GetFindsTheLowerSlotAndADestroyedObjectStopsWorking)
{
    TraHandle first = VtraceCreate(TRACER_TYPE_SCHEDULE, "twin");
    TraHandle second = VtraceCreate(TRACER_TYPE_SCHEDULE, "twin");
    // Two objects may share a name. The later one gets the higher slot and therefore the larger
    // handle.
    ASSERT_GT(second, first);
    EXPECT_EQ(VtraceGetHandle(TRACER_TYPE_SCHEDULE, "twin"), first);

    VtraceDestroy(first);
    // Destroying does not erase the name at once, so the lookup still finds the first slot.
    // Submitting is what checks the status and refuses the handle.
    EXPECT_EQ(VtraceGetHandle(TRACER_TYPE_SCHEDULE, "twin"), first);
    velmarlog::ClearRecords();
    EXPECT_EQ(VtraceSubmit(first, "x", 1), -1);
    EXPECT_EQ(CountMessages(DLOG_ERROR, "object is not working, status=0."), 1);
    EXPECT_EQ(VtraceSubmit(second, "x", 1), 0);
    EXPECT_EQ(VtraceGetHandle(TRACER_TYPE_SCHEDULE, "missing"), -1);
}

TEST_F(TracerObjectTest, HandlesThatAreNotSlotsAreRefused)
{
    TraHandle h = VtraceCreate(TRACER_TYPE_SCHEDULE, "real");
    ASSERT_GT(h, 0);
    long local = 0;
    struct Case {
        TraHandle handle;
        // Whether the refusal leaves an error record. Zero and the negative values are turned away
        // silently; the other handles are refused with exactly one record.
        bool recorded;
    } cases[] = {{-1, false}, {0, false}, {-2, false}, {h + 1, true}, {h - 8, true},
                 {reinterpret_cast<TraHandle>(&local), true}};
    for (const Case& c : cases) {
        velmarlog::ClearRecords();
        EXPECT_EQ(VtraceSubmit(c.handle, "x", 1), -1) << c.handle;
        EXPECT_EQ(Messages(DLOG_ERROR).size(), c.recorded ? 1U : 0U) << c.handle;
    }
    // One address points into the middle of a slot and the other to this stack. Destroy must
    // reject both without touching the real object, which the submit at the end confirms.
    for (TraHandle foreign : {h + 1, reinterpret_cast<TraHandle>(&local)}) {
        velmarlog::ClearRecords();
        VtraceDestroy(foreign);
        EXPECT_EQ(CountMessages(DLOG_ERROR, "is invalid."), 1);
    }
    EXPECT_EQ(VtraceSubmit(h, "x", 1), 0);
}

TEST_F(TracerObjectTest, DestroyOfTheFailureValueDoesNothingAndOfZeroSaysSo)
{
    VtraceDestroy(-1);
    EXPECT_TRUE(Messages(DLOG_ERROR).empty());
    VtraceDestroy(0);
    EXPECT_EQ(CountMessages(DLOG_ERROR, "handle is null."), 1);
}

TEST_F(TracerObjectTest, SubmitGoesIntoTheRing)
{
    // The 4 and the 64 are the values read back below as the ring's buffer count and message size.
    TraceAttr attr = {false, 4, 64, nullptr};
    TraHandle h = VtraceCreateWithAttr(TRACER_TYPE_SCHEDULE, "small", &attr);
    ASSERT_GT(h, 0);
    EXPECT_EQ(VtraceSubmit(h, "abc", 3), 0);
    EXPECT_EQ(VtraceSubmit(h, nullptr, 3), -1);
    EXPECT_EQ(VtraceSubmit(h, "abc", 0), -1);
    // A handle is the address of its TracerObject, whose `data` points to the ring, so the test
    // can look at the ring directly.
    const auto* rb = static_cast<const RbLog*>(reinterpret_cast<TracerObject*>(h)->data);
    EXPECT_EQ(rb->head.bufSize, 4U);
    EXPECT_EQ(rb->head.msgTxtSize, 64U);
}

// Fixture for tests that describe a binary layout. Each test starts with an empty item list in
// `entry_` and gives it back before the library fixture is torn down.
class TracerStructTest : public vtrace_test::TraceLibraryTest {
protected:
    void SetUp() override
    {
        TraceLibraryTest::SetUp();
        entry_.list = VtraceStructEntryListInit();
        ASSERT_NE(entry_.list, nullptr);
    }
    void TearDown() override
    {
        // Releases the list and sets the pointer to null, which the next line checks.
        VtraceStructEntryExit(&entry_);
        EXPECT_EQ(entry_.list, nullptr);
        TraceLibraryTest::TearDown();
    }
    // Reads the item count straight from the list behind the untyped pointer.
    uint32_t Count() const { return static_cast<TraceList*>(entry_.list)->cnt; }
    TraceStructEntry entry_ = {};
};

TEST_F(TracerStructTest, EntryNameOfThirtyOneCharactersIsZeroed)
{
    VtraceStructEntryName(&entry_, std::string(30, 'a').c_str());
    EXPECT_EQ(std::string(entry_.name), std::string(30, 'a'));
    // Thirty characters are the longest name accepted. A longer one is not cut: the warning is
    // logged and the previous name is wiped as well.
    VtraceStructEntryName(&entry_, std::string(31, 'b').c_str());
    EXPECT_EQ(CountMessages(DLOG_WARN, "entry name is invalid."), 1);
    // The length is given explicitly so that all 32 bytes are compared, not just those before the
    // first terminator.
    EXPECT_EQ(std::string(entry_.name, sizeof(entry_.name)), std::string(32, '\0'));
}

TEST_F(TracerStructTest, ItemsAreCheckedThenAppendedInOrder)
{
    // Items as passed to the setter, with the expected error or nullptr for success. The length
    // may equal `bytes` but not be smaller, so 3 against 4 fails and 4 against 4 passes. Type 3 is
    // refused although type 12 is valid, mode 4 is refused while mode 3 passes, and a field name
    // may have 30 characters but not 31.
    struct Case {
        const char* name;
        uint8_t type;
        uint8_t mode;
        uint8_t bytes;
        uint64_t length;
        const char* error;
    } cases[] = {
        {"len3", 0, 0, 4, 3, "struct length invalid, length[3] must not less then bytes[4]"},
        {"len4", 0, 0, 4, 4, nullptr},
        {nullptr, 0, 0, 1, 1, "field name is invalid."},
        {"type3", 3, 0, 1, 1, "struct type[3] is invalid."},
        {"type12", 12, 3, 1, 8, nullptr},
        {"mode4", 10, 4, 1, 1, "struct mode[4] is invalid."},
        {"thirty_one_characters_is_too_l", 1, 1, 1, 1, nullptr},
        {"thirty_one_characters_is_too_lo", 1, 1, 1, 1, "memcpy for struct field failed"},
    };
    uint32_t accepted = 0;
    for (const Case& c : cases) {
        velmarlog::ClearRecords();
        VtraceStructItemSet(&entry_, c.name, c.type, c.mode, c.bytes, c.length);
        if (c.error == nullptr) {
            ++accepted;
        } else {
            EXPECT_EQ(CountMessages(DLOG_ERROR, c.error), 1) << c.error;
        }
        // The count must grow only with accepted items; a refused one may not leave a partial
        // entry in the list.
        EXPECT_EQ(Count(), accepted);
    }
    // An entry whose list was never initialised is refused with an error instead of being given a
    // list.
    TraceStructEntry none = {};
    VtraceStructItemSet(&none, "f", 0, 0, 1, 1);
    EXPECT_EQ(CountMessages(DLOG_ERROR, "entry is invalid, please init entry first."), 1);
}

TEST_F(TracerObjectTest, ObjectSideBindingLimitsAndRemovesOneEntry)
{
    TraHandle h = VtraceCreate(TRACER_TYPE_SCHEDULE, "bound");
    // The event handles are plain numbers. Binding on the object side stores them without asking
    // whether such an event exists.
    for (TraEventHandle e = 1; e <= 64; ++e) {
        ASSERT_EQ(TraceBindEvent(h, e), 0);
    }
    EXPECT_EQ(TraceBindEvent(h, 65), -1);
    EXPECT_EQ(CountMessages(DLOG_ERROR, "event bound to tracer exceeds the upper limit 64"), 1);

    auto* obj = reinterpret_cast<TracerObject*>(h);
    // Setting the count to zero empties the table in one step, without 64 unbind calls.
    obj->relatedEventNum = 0;
    ASSERT_EQ(TraceBindEvent(h, 7), 0);
    // Duplicates are not merged: the second bind of event 7 adds a second entry, and a single
    // unbind removes just one of them.
    ASSERT_EQ(TraceBindEvent(h, 7), 0);
    EXPECT_EQ(TraceUnbindEvent(h, 7), 0);
    EXPECT_EQ(obj->relatedEventNum, 1);
    EXPECT_EQ(TraceUnbindEvent(h, 8), -1);
    // A null handle has its own result, -2; an address that is no slot gives -1.
    EXPECT_EQ(TraceBindEvent(0, 7), -2);
    EXPECT_EQ(TraceBindEvent(h + 1, 7), -1);
    // One binding to the made-up event 7 is left; it is dropped here, before the fixture's
    // teardown runs.
    obj->relatedEventNum = 0;
}

}  // namespace
