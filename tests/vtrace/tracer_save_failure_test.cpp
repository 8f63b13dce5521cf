// Saves that cannot write what they hold: a file system that fills, a read-only root, a save
// directory that cannot be made. The save answers -1, names each object it could not write with
// the errno, and leaves files that end after a whole line or record.
#include "trace_files.h"
#include "trace_library_setup.h"
#include "utrace/vtrace_api.h"
#include "zqos/zqos_control.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using vtrace_test::CountMessages;

constexpr int kObjects = 20;
constexpr int kRecords = 1024;
constexpr int kCannotMount = 77;
const std::string kRecord(100, 'r');

class TracerSaveFailureTest : public vtrace_test::TraceLibraryTest {
protected:
    void TearDown() override
    {
        zqos_standin::ResetFileAnswers();
        // The objects go first: the layout stays theirs until they are destroyed.
        TraceLibraryTest::TearDown();
        if (layout_ != nullptr) {
            VtraceStructEntryExit(layout_);
            delete layout_;
        }
    }

    // A binary layout of one field, freed after the objects that use it.
    TraceStructEntry* Layout()
    {
        if (layout_ == nullptr) {
            layout_ = new TraceStructEntry{};
            layout_->list = VtraceStructEntryListInit();
            VtraceStructEntryName(layout_, "full");
            VtraceStructItemSet(layout_, "payload", 0, 0, 100, 100);
        }
        return layout_;
    }

    // Objects "o0", "o1", ... each with a full ring of equal records.
    void MakeFullObjects(bool binary)
    {
        TraceAttr attr = {false, 0, 0, binary ? Layout() : nullptr};
        for (int i = 0; i < kObjects; ++i) {
            TraHandle h = VtraceCreateWithAttr(TRACER_TYPE_SCHEDULE, ("o" + std::to_string(i)).c_str(), &attr);
            for (int r = 0; r < kRecords; ++r) {
                (void)VtraceSubmit(h, kRecord.data(), static_cast<uint32_t>(kRecord.size()));
            }
        }
    }

    // The first trace file that does not end after a whole line or record, with what is wrong.
    std::string TornFile() const
    {
        for (const std::string& path : vtrace_test::FindFilesContaining(Root(), "schedule_tracer_")) {
            const std::string bytes = vtrace_test::ReadFile(path);
            if (path.size() > 4 && path.compare(path.size() - 4, 4, ".bin") == 0) {
                vtrace_test::BinFile file = vtrace_test::ParseBinFile(bytes);
                if (!bytes.empty() && !file.ok) {
                    return path + ": torn binary file of " + std::to_string(bytes.size()) + " bytes";
                }
                continue;
            }
            const size_t lineLen = 28 + kRecord.size() + 1;
            for (size_t at = 0; at < bytes.size(); at += lineLen) {
                const std::string line = bytes.substr(at, lineLen);
                if (!vtrace_test::MatchPattern(line, "####-##-## ##:##:##.###.### " + kRecord + "\n")) {
                    return path + ": torn line at " + std::to_string(at);
                }
            }
        }
        return "";
    }

    // How many objects the error records name as not saved with `err`.
    int ObjectsFailedWith(int err) const
    {
        int named = 0;
        for (int i = 0; i < kObjects; ++i) {
            named += CountMessages(DLOG_ERROR,
                                   "save object o" + std::to_string(i) + " failed, errno=" + std::to_string(err) + ",");
        }
        return named;
    }

private:
    TraceStructEntry* layout_ = nullptr;
};

// In a child: the trace root covered by a fresh tmpfs of its own mount namespace, which ends with
// the child. False where mounting is not allowed.
bool MountTmpfsOnRoot(const std::string& root, unsigned long flags)
{
    return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("tmpfs", root.c_str(), "tmpfs", flags, "size=64k") == 0;
}

class FillingFileSystemTest : public TracerSaveFailureTest, public ::testing::WithParamInterface<bool> {};

// The OS layer's writes find room for 64 KiB: one write lands short, the others find none.
TEST_P(FillingFileSystemTest, SaveFailsAndNamesEveryObjectLeftOutWithItsErrno)
{
    MakeFullObjects(GetParam());
    zqos_standin::SetWriteRoom(64 * 1024 + 100);
    EXPECT_EQ(VtraceSave(TRACER_TYPE_SCHEDULE, false), -1);
    EXPECT_EQ(ObjectsFailedWith(ENOSPC), kObjects);
    EXPECT_EQ(TornFile(), "");
    // What fitted is kept: the first object's file holds the whole lines or records that landed.
    std::vector<std::string> first = vtrace_test::FindFiles(Root(), GetParam() ? "schedule_tracer_o0.bin"
                                                                                : "schedule_tracer_o0.txt");
    ASSERT_EQ(first.size(), 1U);
    const size_t size = vtrace_test::ReadFile(first[0]).size();
    EXPECT_GT(size, 60U * 1024);
    EXPECT_LE(size, 64U * 1024 + 100);

    zqos_standin::ResetFileAnswers();
    velmarlog::ClearRecords();
    EXPECT_EQ(VtraceSave(TRACER_TYPE_SCHEDULE, false), 0);
    EXPECT_EQ(CountMessages(DLOG_ERROR, ""), 0);
}

INSTANTIATE_TEST_SUITE_P(TextAndBinary, FillingFileSystemTest, ::testing::Bool());

// Two binary objects of one name share a file. The first ends 56 bytes short of a 4 KiB boundary,
// so the second's first batch is its header alone; when the next batch finds no room, the file is
// cut back to the first object's section, not left with a header whose fields and records are gone.
TEST_F(TracerSaveFailureTest, HeaderCountsAsWrittenOnlyWithItsFirstRecord)
{
    TraceAttr attr = {false, 4, 1024, Layout()};
    const std::string record(968, 'r');  // 56 + 48 + 4 * (16 + 968) = 4096 - 56
    for (int i = 0; i < 2; ++i) {
        TraHandle h = VtraceCreateWithAttr(TRACER_TYPE_SCHEDULE, "twin", &attr);
        for (int r = 0; r < 4; ++r) {
            ASSERT_EQ(VtraceSubmit(h, record.data(), static_cast<uint32_t>(record.size())), 0);
        }
    }
    zqos_standin::SetWriteRoom(4096 + 10);
    EXPECT_EQ(VtraceSave(TRACER_TYPE_SCHEDULE, false), -1);
    EXPECT_EQ(CountMessages(DLOG_ERROR, "save object twin failed, errno=28,"), 1);
    std::vector<std::string> files = vtrace_test::FindFiles(Root(), "schedule_tracer_twin.bin");
    ASSERT_EQ(files.size(), 1U);
    vtrace_test::BinFile file = vtrace_test::ParseBinFile(vtrace_test::ReadFile(files[0]));
    ASSERT_TRUE(file.ok);
    ASSERT_EQ(file.sections.size(), 1U);
    EXPECT_EQ(file.sections[0].records.size(), 4U);
}

// The same on a real file system of 64 KiB, where this process may mount one.
TEST_F(TracerSaveFailureTest, SaveIntoAFullTmpfsFailsAndLeavesWholeLines)
{
    const std::string root = Root();
    vtrace_test::ChildExit exit = vtrace_test::RunInChild([&] {
        if (!MountTmpfsOnRoot(root, 0)) {
            return kCannotMount;
        }
        MakeFullObjects(false);
        const std::string torn = VtraceSave(TRACER_TYPE_SCHEDULE, false) == -1 ? TornFile() : "save answered 0";
        if (!torn.empty() || ObjectsFailedWith(ENOSPC) != kObjects) {
            std::fprintf(stderr, "%s, %d objects named\n", torn.c_str(), ObjectsFailedWith(ENOSPC));
            return 1;
        }
        return 0;
    });
    if (!exit.bySignal && exit.code == kCannotMount) {
        GTEST_SKIP() << "no tmpfs can be mounted here";
    }
    EXPECT_FALSE(exit.bySignal);
    EXPECT_EQ(exit.code, 0);
}

// A read-only root: a read-only tmpfs where mounting is allowed, else a root without write
// permission for a user that is not root.
TEST_F(TracerSaveFailureTest, SaveUnderAReadOnlyRootFailsForEachObject)
{
    const std::string root = Root();
    vtrace_test::ChildExit exit = vtrace_test::RunInChild([&] {
        int expected = EROFS;
        if (!MountTmpfsOnRoot(root, MS_RDONLY)) {
            if (geteuid() == 0 || chmod(root.c_str(), 0555) != 0) {
                return kCannotMount;
            }
            expected = EACCES;
        }
        for (const char* name : {"o0", "o1"}) {
            (void)VtraceSubmit(VtraceCreate(TRACER_TYPE_SCHEDULE, name), "x", 1);
        }
        const bool failed = VtraceSave(TRACER_TYPE_SCHEDULE, false) == -1;
        return failed && ObjectsFailedWith(expected) == 2 && CountMessages(DLOG_ERROR, "get dir failed") == 1 ? 0 : 1;
    });
    (void)chmod(root.c_str(), 0700);
    if (!exit.bySignal && exit.code == kCannotMount) {
        GTEST_SKIP() << "no read-only root can be made here";
    }
    EXPECT_FALSE(exit.bySignal);
    EXPECT_EQ(exit.code, 0);
}

// "vtrace" under the root is a file, so no save directory can be made below it: each save asks the
// recorder once, whatever the number of objects, and names each object it could not write.
TEST_F(TracerSaveFailureTest, DirectoryThatCannotBeMadeIsAskedForOncePerSave)
{
    std::ofstream(Root() + "/vtrace") << "in the way";
    for (const char* name : {"o0", "o1", "o2"}) {
        ASSERT_EQ(VtraceSubmit(VtraceCreate(TRACER_TYPE_SCHEDULE, name), "x", 1), 0);
    }
    EXPECT_EQ(VtraceSave(TRACER_TYPE_SCHEDULE, false), -1);
    EXPECT_EQ(CountMessages(DLOG_ERROR, "get dir failed"), 1);
    EXPECT_EQ(CountMessages(DLOG_ERROR, "failed, strerr=Not a directory."), 1);
    EXPECT_EQ(ObjectsFailedWith(ENOTDIR), 3);

    usleep(10);  // the next save has a time string of its own
    EXPECT_EQ(VtraceSave(TRACER_TYPE_SCHEDULE, false), -1);
    EXPECT_EQ(CountMessages(DLOG_ERROR, "get dir failed"), 2);
}

}  // namespace
