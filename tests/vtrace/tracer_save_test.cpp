// Saves of the schedule tracer, checked byte for byte in the files they write: text and binary
// files, one directory per save, exit saves, forked children and the SIGTERM save.
#include "trace_files.h"
#include "trace_library_setup.h"
#include "utils/trace_time.h"
#include "utrace/ringbuffer/trace_rb_log.h"
#include "utrace/tracer/tracer.h"
#include "utrace/tracer/tracer_schedule.h"
#include "utrace/vtrace_api.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using vtrace_test::BinFile;
using vtrace_test::CountMessages;
using vtrace_test::FindFiles;
using vtrace_test::FindFilesContaining;
using vtrace_test::ParseBinFile;
using vtrace_test::ReadFile;

// Ten date characters, a space, eight of clock time, two dotted groups of three and a closing
// space make 28 characters. WithoutTimes cuts and steps by that same 28, so the two have to change
// together.
const char* const kTimePrefix = "####-##-## ##:##:##.###.### ";

bool IsTime(const std::string& text)
{
    return vtrace_test::MatchPattern(text, kTimePrefix);
}

// The file's text with each line's time string checked and removed.
std::string WithoutTimes(const std::string& content, size_t expectedStamps)
{
    std::string out;
    size_t stamps = 0;
    size_t at = 0;
    // One turn takes a time string and the text up to the next time string, not up to the next
    // newline. A record that wrote nothing therefore still shows, as two bars in a row:
    // "ends\n||last\n|" has an empty record in the middle.
    while (at < content.size()) {
        std::string prefix = content.substr(at, 28);
        if (!IsTime(prefix)) {
            // The failure is returned as text that matches no expected content, so the caller's
            // EXPECT_EQ prints where the file went wrong.
            return "bad time at " + std::to_string(at) + ": " + content.substr(at);
        }
        ++stamps;
        at += 28;
        size_t next = at;
        // The scan moves one character at a time because a record may hold newlines of its own or
        // none at all. A record whose text itself looked like a time string would be split here,
        // so the tests submit none.
        while (next < content.size() && !IsTime(content.substr(next, 28))) {
            ++next;
        }
        // The bar marks where a record's text ends and does not come from the file.
        out += content.substr(at, next - at) + "|";
        at = next;
    }
    // A wrong number of records replaces the text, so a mismatch reports the count found. Empty
    // content with no stamps expected gives an empty string.
    return stamps == expectedStamps ? out : "stamps " + std::to_string(stamps);
}

class TracerSaveTest : public vtrace_test::TraceLibraryTest {
protected:
    // A name is found once per save directory that holds it, so the size of the result also tells
    // how many saves wrote the file.
    std::vector<std::string> Files(const std::string& name) { return FindFiles(Root(), name); }
};

TEST_F(TracerSaveTest, TextLinesKeepOneNewlineAndAnEmptyRecordWritesNone)
{
    TraHandle h = VtraceCreate(TRACER_TYPE_SCHEDULE, "text");
    ASSERT_EQ(VtraceSubmit(h, "first", 5), 0);
    // This record brings its own newline; the expected "ends\n|" shows that the save does not add
    // a second one.
    ASSERT_EQ(VtraceSubmit(h, "ends\n", 5), 0);
    // The length of 7 counts the leading zero byte. Text stops at the first zero, so the record is
    // stored and gets a time string, but none of "hidden" is printed.
    ASSERT_EQ(VtraceSubmit(h, "\0hidden", 7), 0);
    ASSERT_EQ(VtraceSubmit(h, "last", 4), 0);
    ASSERT_EQ(VtraceSave(TRACER_TYPE_SCHEDULE, true), 0);

    std::vector<std::string> files = Files("schedule_tracer_text.txt");
    ASSERT_EQ(files.size(), 1U);
    // The empty record's time string is followed directly by the next line.
    EXPECT_EQ(WithoutTimes(ReadFile(files[0]), 4), "first\n|ends\n||last\n|");
    // The directory name carries the process id and a time string of 20 characters. The time
    // cannot be known beforehand, so it is matched by pattern.
    std::string dir = vtrace_test::BaseName(vtrace_test::DirOf(files[0]));
    EXPECT_TRUE(vtrace_test::MatchPattern(dir, "schedule_event_" + std::to_string(getpid()) + "_" + std::string(20, '#')))
        << dir;
}

// Each line carries its record's own time string, the one TimestampToStr gives, also where the
// records cross second boundaries.
TEST_F(TracerSaveTest, LineTimesAreTheRecordsOwnAcrossSeconds)
{
    TraHandle h = VtraceCreate(TRACER_TYPE_SCHEDULE, "clock");
    constexpr uint32_t kRecords = 8;
    for (uint32_t i = 0; i < kRecords; ++i) {
        ASSERT_EQ(VtraceSubmit(h, "t", 1), 0);
    }
    // Records 0.37 s apart, with sub-second digits of every kind.
    auto* rb = static_cast<RbLog*>(reinterpret_cast<TracerObject*>(h)->data);
    // Cycles per second times 37/100 is 0.37 s; multiplying first keeps the integer division from
    // losing the fraction. Eight records span 7 * 0.37 = 2.59 s, which crosses at least two second
    // boundaries whatever the start. The extra 1234 cycles shift the finest digits from record to
    // record.
    const uint64_t step = GetCPUCycleFrequency() * 37U / 100U + 1234U;
    std::string expected;
    for (uint32_t i = 0; i < kRecords; ++i) {
        RbLogMsg* msg = TraceRbLogGetMsgByIndex(rb, i);
        // The shift grows with the index, so the records stay in the order they were submitted and
        // the expected text can be built in the same loop.
        msg->head.cycle = msg->head.cycle + i * step;
        // 28 characters and the terminator. The closing space belongs to the string, which is why
        // the expected line appends the record's "t" directly.
        char timeStr[29] = {};
        // The expected time is computed from the changed cycle before the save, through the ring's
        // own conversion, so the whole file can be compared exactly instead of by pattern.
        ASSERT_EQ(TimestampToStr(TraceRbLogMsgTime(rb, msg->head.cycle), timeStr, sizeof(timeStr)), 0);
        expected += std::string(timeStr) + "t\n";
    }
    ASSERT_EQ(VtraceSave(TRACER_TYPE_SCHEDULE, false), 0);
    std::vector<std::string> files = Files("schedule_tracer_clock.txt");
    ASSERT_EQ(files.size(), 1U);
    EXPECT_EQ(ReadFile(files[0]), expected);
}

TEST_F(TracerSaveTest, TextOfTheFullRecordSizeShowsOneCharacterLess)
{
    // In order: whether destroy saves the object, the number of records in the ring, the bytes per
    // record, and the layout. A null layout makes the file text.
    TraceAttr attr = {false, 2, 64, nullptr};
    TraHandle h = VtraceCreateWithAttr(TRACER_TYPE_SCHEDULE, "wide", &attr);
    std::string text(70, 'w');
    // 70 bytes do not fit a record of 64, yet the submit is accepted and the text cut rather than
    // refused. The line then shows 63 characters, one less than the record size.
    ASSERT_EQ(VtraceSubmit(h, text.data(), 70), 0);
    ASSERT_EQ(VtraceSave(TRACER_TYPE_SCHEDULE, false), 0);
    std::vector<std::string> files = Files("schedule_tracer_wide.txt");
    ASSERT_EQ(files.size(), 1U);
    EXPECT_EQ(WithoutTimes(ReadFile(files[0]), 1), std::string(63, 'w') + "\n|");
}

// A binary layout with a chosen number of fields, kept for the length of a scope. Attr() gives out
// a pointer to the entry inside this object, not a copy, so the layout has to outlive the use of
// that attribute.
class BinaryLayout {
public:
    explicit BinaryLayout(int fields)
    {
        // The list has to exist before the loop adds items to it. With zero fields it stays empty,
        // which is the case the "nolayout" object needs.
        entry_.list = VtraceStructEntryListInit();
        VtraceStructEntryName(&entry_, "layout");
        for (int i = 0; i < fields; ++i) {
            // Type and byte width are the same for all fields, while mode and length follow the
            // index: f2 gets type 10, mode 2, 4 bytes and length 6. Fields written in the wrong
            // order therefore show up in the checks.
            VtraceStructItemSet(&entry_, ("f" + std::to_string(i)).c_str(), 10, static_cast<uint8_t>(i), 4,
                                static_cast<uint64_t>(4 + i));
        }
    }
    ~BinaryLayout() { VtraceStructEntryExit(&entry_); }
    TraceAttr Attr() { return TraceAttr{false, 8, 64, &entry_}; }

private:
    TraceStructEntry entry_ = {};
};

TEST_F(TracerSaveTest, BinaryFileHoldsHeaderFieldsAndRecordsOldestFirst)
{
    BinaryLayout layout(3);
    TraceAttr attr = layout.Attr();
    TraHandle h = VtraceCreateWithAttr(TRACER_TYPE_SCHEDULE, "bin", &attr);
    ASSERT_GT(h, 0);
    std::vector<std::string> records = {"r0", "rec1", "", "record3", "r4"};
    // The length is given because a string built from the literal alone would end at its first
    // zero byte. Unlike a text file, a binary file has to keep all three bytes.
    records[2] = std::string("\0\1\2", 3);
    for (const std::string& r : records) {
        ASSERT_EQ(VtraceSubmit(h, r.data(), static_cast<uint32_t>(r.size())), 0);
    }
    ASSERT_EQ(VtraceSave(TRACER_TYPE_SCHEDULE, false), 0);

    std::vector<std::string> files = Files("schedule_tracer_bin.bin");
    ASSERT_EQ(files.size(), 1U);
    std::string bytes = ReadFile(files[0]);
    // 56 bytes of header, 48 per field and 16 in front of each record's bytes. Here that is 56 +
    // 144 + 5 * 16 + 18 = 298, so a record padded to its full 64 bytes would be noticed.
    size_t expected = 56 + 3 * 48;
    for (const std::string& r : records) {
        expected += 16 + r.size();
    }
    EXPECT_EQ(bytes.size(), expected);
    BinFile file = ParseBinFile(bytes);
    ASSERT_TRUE(file.ok);
    ASSERT_EQ(file.sections.size(), 1U);
    const vtrace_test::BinSection& s = file.sections[0];
    EXPECT_EQ(s.magic, 0xD928U);
    EXPECT_EQ(s.version, 1U);
    // The handle is the object's address as an integer. The object is still alive, so the time in
    // the file can be compared with the one in its ring.
    EXPECT_EQ(s.realTime, static_cast<const RbLog*>(reinterpret_cast<TracerObject*>(h)->data)->head.realTime);
    EXPECT_EQ(s.name, "layout");
    EXPECT_TRUE(s.nameZeroFilled);
    EXPECT_TRUE(s.reserveZero);
    ASSERT_EQ(s.fields.size(), 3U);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(s.fields[i].name, "f" + std::to_string(i));
        EXPECT_EQ(s.fields[i].type, 10);
        EXPECT_EQ(s.fields[i].mode, i);
        EXPECT_EQ(s.fields[i].bytes, 4);
        EXPECT_EQ(s.fields[i].length, 4 + i);
        EXPECT_TRUE(s.fields[i].reserveZero);
    }
    ASSERT_EQ(s.records.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(s.records[i].txt, records[i]);
        EXPECT_EQ(s.records[i].busy, 0);
        EXPECT_TRUE(s.records[i].reserveZero);
        if (i > 0) {
            // Equal cycles are accepted, since two submits may read the same count; a falling
            // cycle would mean the records are not oldest first.
            EXPECT_LE(s.records[i - 1].cycle, s.records[i].cycle);
        }
    }
}

// One save copies rings of every size one after another, the larger after the smaller and back:
// each file holds its own object's records only.
TEST_F(TracerSaveTest, RingsOfEverySizeAreCopiedWhole)
{
    struct Ring {
        const char* name;
        uint16_t msgNum;
        uint16_t msgSize;
        char fill;
    } rings[] = {{"small", 2, 64, 's'}, {"large", 64, 1024, 'L'}, {"tiny", 1, 64, 't'}, {"mid", 16, 200, 'm'}};
    for (const Ring& r : rings) {
        TraceAttr attr = {false, r.msgNum, r.msgSize, nullptr};
        TraHandle h = VtraceCreateWithAttr(TRACER_TYPE_SCHEDULE, r.name, &attr);
        // One character less than the record size is the longest text a line shows in full, 63 for
        // a ring of 64, so the expected lines need no cutting.
        const std::string record(r.msgSize - 1U, r.fill);
        // Exactly as many submits as the ring has records: it is full, and nothing has been
        // overwritten.
        for (uint32_t i = 0; i < r.msgNum; ++i) {
            ASSERT_EQ(VtraceSubmit(h, record.data(), static_cast<uint32_t>(record.size())), 0);
        }
    }
    // A save does not use the records up. The second one writes the same lines again into a
    // directory of its own, hence two files per name below.
    for (int save = 0; save < 2; ++save) {
        ASSERT_EQ(VtraceSave(TRACER_TYPE_SCHEDULE, false), 0);
    }
    for (const Ring& r : rings) {
        std::vector<std::string> files = Files(std::string("schedule_tracer_") + r.name + ".txt");
        ASSERT_EQ(files.size(), 2U) << r.name;
        std::string lines;
        for (uint32_t i = 0; i < r.msgNum; ++i) {
            lines += std::string(r.msgSize - 1U, r.fill) + "\n|";
        }
        for (const std::string& f : files) {
            EXPECT_EQ(WithoutTimes(ReadFile(f), r.msgNum), lines) << f;
        }
    }
}

TEST_F(TracerSaveTest, EmptyLayoutIsTextAndTwoBinaryObjectsOfOneNameShareAFile)
{
    // A layout without fields is not null, but it counts as none: the object's file ends in .txt.
    BinaryLayout empty(0);
    TraceAttr emptyAttr = empty.Attr();
    TraHandle text = VtraceCreateWithAttr(TRACER_TYPE_SCHEDULE, "nolayout", &emptyAttr);
    ASSERT_EQ(VtraceSubmit(text, "t", 1), 0);
    BinaryLayout layout(1);
    TraceAttr attr = layout.Attr();
    // Two live objects may carry the same name, and both are written to one file. Each adds a
    // section with its own header, in the order the objects were made.
    for (const char* r : {"a", "b"}) {
        TraHandle h = VtraceCreateWithAttr(TRACER_TYPE_SCHEDULE, "same", &attr);
        ASSERT_EQ(VtraceSubmit(h, r, 1), 0);
    }
    ASSERT_EQ(VtraceSave(TRACER_TYPE_SCHEDULE, false), 0);
    EXPECT_EQ(Files("schedule_tracer_nolayout.txt").size(), 1U);
    std::vector<std::string> files = Files("schedule_tracer_same.bin");
    ASSERT_EQ(files.size(), 1U);
    BinFile file = ParseBinFile(ReadFile(files[0]));
    ASSERT_TRUE(file.ok);
    ASSERT_EQ(file.sections.size(), 2U);
    EXPECT_EQ(file.sections[0].records.at(0).txt, "a");
    EXPECT_EQ(file.sections[1].records.at(0).txt, "b");
}

TEST_F(TracerSaveTest, OneDirectoryPerSaveAndNoneWithoutRecords)
{
    for (int i = 0; i < 20; ++i) {
        TraHandle h = VtraceCreate(TRACER_TYPE_SCHEDULE, ("o" + std::to_string(i)).c_str());
        ASSERT_EQ(VtraceSubmit(h, "x", 1), 0);
    }
    // This object has no record, so it adds no file: the count below stays at 20.
    VtraceCreate(TRACER_TYPE_SCHEDULE, "silent");
    ASSERT_EQ(VtraceSave(TRACER_TYPE_SCHEDULE, false), 0);
    std::vector<std::string> files = FindFilesContaining(Root(), "schedule_tracer_");
    ASSERT_EQ(files.size(), 20U);
    for (const std::string& f : files) {
        EXPECT_EQ(vtrace_test::DirOf(f), vtrace_test::DirOf(files[0]));
    }
    EXPECT_TRUE(Files("schedule_tracer_silent.txt").empty());
}

// The exported one-object save, as an event report may call it: objects saved with one time string
// share the directory that string names.
TEST_F(TracerSaveTest, ObjectsSavedWithOneTimeStringShareItsDirectory)
{
    auto* first = reinterpret_cast<TracerObject*>(VtraceCreate(TRACER_TYPE_SCHEDULE, "first"));
    auto* second = reinterpret_cast<TracerObject*>(VtraceCreate(TRACER_TYPE_SCHEDULE, "second"));
    auto* gone = reinterpret_cast<TracerObject*>(VtraceCreate(TRACER_TYPE_SCHEDULE, "gone"));
    for (TracerObject* obj : {first, second, gone}) {
        ASSERT_EQ(VtraceSubmit(reinterpret_cast<TraHandle>(obj), "x", 1), 0);
    }
    VtraceDestroy(reinterpret_cast<TraHandle>(gone));
    // The caller supplies the time string, so the directory name is known here and compared
    // exactly.
    const char timeStr[29] = "20240102030405060708";
    // One thread: nothing else takes the tracer lock that callers hold around these calls.
    EXPECT_EQ(TracerScheduleSaveObject(first, timeStr), 0);
    EXPECT_EQ(TracerScheduleSaveObject(second, timeStr), 0);
    // Saving an object that was destroyed is no error: it answers 0 and writes no file, which
    // leaves two files rather than three.
    EXPECT_EQ(TracerScheduleSaveObject(gone, timeStr), 0);
    // Without a time string there is no directory to name, so the call is refused with one error
    // record. The file written for this object above remains its only one.
    EXPECT_EQ(TracerScheduleSaveObject(first, nullptr), -1);

    std::vector<std::string> files = FindFilesContaining(Root(), "schedule_tracer_");
    ASSERT_EQ(files.size(), 2U);
    const std::string dir = "schedule_event_" + std::to_string(getpid()) + "_" + timeStr;
    for (const std::string& f : files) {
        EXPECT_EQ(vtrace_test::BaseName(vtrace_test::DirOf(f)), dir) << f;
    }
    EXPECT_EQ(Files("schedule_tracer_first.txt").size(), 1U);
    EXPECT_EQ(Files("schedule_tracer_second.txt").size(), 1U);
    EXPECT_EQ(CountMessages(DLOG_ERROR, "invalid ptr parameter [timestamp](NULL)."), 1);
}

// Names that are no path part of their own still make one plain file name with the save's prefix.
TEST_F(TracerSaveTest, EmptyAndDotNamesAreSavedLikeAnyObject)
{
    for (const char* name : {"", ".", ".."}) {
        TraHandle h = VtraceCreate(TRACER_TYPE_SCHEDULE, name);
        ASSERT_GT(h, 0) << name;
        // The record repeats the object's name, so a file swapped with another's would show: ".."
        // has to give "n..".
        const std::string record = std::string("n") + name;
        ASSERT_EQ(VtraceSubmit(h, record.data(), static_cast<uint32_t>(record.size())), 0);
    }
    ASSERT_EQ(VtraceSave(TRACER_TYPE_SCHEDULE, false), 0);
    EXPECT_EQ(CountMessages(DLOG_ERROR, "invalid tracer file name"), 0);
    const struct {
        const char* file;
        const char* lines;
    } saved[] = {
        {"schedule_tracer_.txt", "n\n|"},
        {"schedule_tracer_..txt", "n.\n|"},
        {"schedule_tracer_...txt", "n..\n|"},
    };
    for (const auto& f : saved) {
        std::vector<std::string> files = Files(f.file);
        ASSERT_EQ(files.size(), 1U) << f.file;
        EXPECT_EQ(WithoutTimes(ReadFile(files[0]), 1), f.lines) << f.file;
    }
}

TEST_F(TracerSaveTest, SaveWithoutRecordsMakesNoDirectory)
{
    VtraceCreate(TRACER_TYPE_SCHEDULE, "quiet");
    ASSERT_EQ(VtraceSave(TRACER_TYPE_SCHEDULE, false), 0);
    // Not even the "vtrace" directory above the save directories is made when there is nothing to
    // write.
    EXPECT_FALSE(std::filesystem::exists(Root() + "/vtrace"));
}

TEST_F(TracerSaveTest, SaveResultsByTracerKind)
{
    // The two failures answer differently: -1 for a known kind whose manager is not set up, -2 for
    // a number that is no tracer kind.
    EXPECT_EQ(VtraceSave(TRACER_TYPE_PROGRESS, false), -1);
    EXPECT_EQ(CountMessages(DLOG_ERROR, "tracer manager has not been inited or has been finalized"), 1);
    EXPECT_EQ(VtraceSave(static_cast<TracerType>(7), false), -2);
    EXPECT_EQ(CountMessages(DLOG_ERROR, "tracer type 7 is invalid."), 1);
}

TEST_F(TracerSaveTest, DestroySavesOnlyObjectsMarkedForIt)
{
    TraceAttr save = {true, 0, 0, nullptr};
    TraceAttr keep = {false, 0, 0, nullptr};
    TraHandle saved = VtraceCreateWithAttr(TRACER_TYPE_SCHEDULE, "marked", &save);
    TraHandle plain = VtraceCreateWithAttr(TRACER_TYPE_SCHEDULE, "plain", &keep);
    ASSERT_EQ(VtraceSubmit(saved, "bye", 3), 0);
    ASSERT_EQ(VtraceSubmit(plain, "bye", 3), 0);
    // No VtraceSave is called in this test, so a file found afterwards can come from the destroy
    // alone.
    VtraceDestroy(saved);
    VtraceDestroy(plain);
    std::vector<std::string> files = Files("schedule_tracer_marked.txt");
    ASSERT_EQ(files.size(), 1U);
    EXPECT_EQ(WithoutTimes(ReadFile(files[0]), 1), "bye\n|");
    EXPECT_TRUE(Files("schedule_tracer_plain.txt").empty());
    EXPECT_EQ(CountMessages(DLOG_INFO, "destory object marked, exitSave(true)."), 1);
}

TEST_F(TracerSaveTest, ForkedChildSavesOnlyItsOwnObjects)
{
    TraHandle parent = VtraceCreate(TRACER_TYPE_SCHEDULE, "parent");
    ASSERT_EQ(VtraceSubmit(parent, "p", 1), 0);
    // The child reports through its exit code, because an expectation failing in the child's copy
    // of the test would not reach this process.
    vtrace_test::ChildExit exit = vtrace_test::RunInChild([] {
        TraHandle child = VtraceCreate(TRACER_TYPE_SCHEDULE, "child");
        if (VtraceSubmit(child, "c", 1) != 0 || VtraceSave(TRACER_TYPE_SCHEDULE, false) != 0) {
            return 1;
        }
        return 0;
    });
    ASSERT_EQ(exit.code, 0);
    EXPECT_EQ(Files("schedule_tracer_child.txt").size(), 1U);
    // The parent's object held a record when the process forked, so its missing file shows that
    // the child skipped it, not that it was empty.
    EXPECT_TRUE(Files("schedule_tracer_parent.txt").empty());
}

TEST_F(TracerSaveTest, SigtermSavesTheLiveRingsThenTheProcessEndsByIt)
{
    vtrace_test::ChildExit exit = vtrace_test::RunInChild([] {
        TraHandle text = VtraceCreate(TRACER_TYPE_SCHEDULE, "sigtext");
        // The layout is left undeleted: the process is expected to end inside raise, while the
        // binary object still refers to it.
        BinaryLayout* layout = new BinaryLayout(2);
        TraceAttr attr = layout->Attr();
        TraHandle bin = VtraceCreateWithAttr(TRACER_TYPE_SCHEDULE, "sigbin", &attr);
        for (const char* r : {"one", "two\n", "three"}) {
            (void)VtraceSubmit(text, r, static_cast<uint32_t>(std::strlen(r)));
            (void)VtraceSubmit(bin, r, static_cast<uint32_t>(std::strlen(r)));
        }
        raise(SIGTERM);
        // Reached if the signal does not end the process; the child then exits normally and the
        // bySignal check fails.
        return 0;
    });
    EXPECT_TRUE(exit.bySignal);
    // For a child ended by a signal, the code holds the signal's number.
    EXPECT_EQ(exit.code, SIGTERM);
    std::vector<std::string> text = Files("schedule_tracer_sigtext.txt");
    ASSERT_EQ(text.size(), 1U);
    EXPECT_EQ(WithoutTimes(ReadFile(text[0]), 3), "one\n|two\n|three\n|");
    std::vector<std::string> bin = Files("schedule_tracer_sigbin.bin");
    ASSERT_EQ(bin.size(), 1U);
    BinFile file = ParseBinFile(ReadFile(bin[0]));
    ASSERT_TRUE(file.ok);
    ASSERT_EQ(file.sections.size(), 1U);
    EXPECT_EQ(file.sections[0].fields.size(), 2U);
    ASSERT_EQ(file.sections[0].records.size(), 3U);
    // The binary file keeps the record's bytes as submitted, newline included, where the text file
    // above shows a single line end.
    EXPECT_EQ(file.sections[0].records[1].txt, "two\n");
}

}  // namespace
