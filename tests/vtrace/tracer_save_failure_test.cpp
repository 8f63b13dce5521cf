// Saves that cannot write what they hold: a file system that fills, a read-only root, a save
// directory that cannot be made, a signal that ends the process between two writes or, on another
// thread, during one, the signal save on a full disk. A save answers -1, names each object it could
// not write with the errno; every file it leaves ends after a whole line or record, and none is
// empty.
#include "trace_files.h"
#include "trace_library_setup.h"
#include "utrace/trace_signal.h"
#include "utrace/vtrace_api.h"
#include "zqos/zqos_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using vtrace_test::CountMessages;

constexpr int kObjects = 20;
constexpr int kRecords = 1024;
constexpr int kCannotMount = 77;
constexpr size_t kRecordLen = 100;
const char* const kTimePattern = "####-##-## ##:##:##.###.### ";
// What the file of an object of full records of kRecordLen holds: lines of a time, the record and
// a newline; or a header of one field and records of a head and the record.
constexpr size_t kLineLen = 28 + kRecordLen + 1;
constexpr size_t kBinHeaderLen = 56 + 48;
constexpr size_t kBinRecordLen = 16 + kRecordLen;

size_t FileBytes(bool binary)
{
    return binary ? kBinHeaderLen + kRecords * kBinRecordLen : kRecords * kLineLen;
}

// The size of the longest run of whole lines, or of a header and whole records, within `room`.
size_t WholeWithin(bool binary, size_t room)
{
    if (!binary) {
        return room / kLineLen * kLineLen;
    }
    return room < kBinHeaderLen + kBinRecordLen ? 0 : kBinHeaderLen + (room - kBinHeaderLen) / kBinRecordLen * kBinRecordLen;
}

// The size of each object's file after a save of kObjects such objects that finds `room` bytes:
// the files before the short write whole, that file's whole lines or records within what landed,
// nothing after it.
std::vector<size_t> SizesWithin(bool binary, size_t room)
{
    std::vector<size_t> sizes;
    for (int i = 0; i < kObjects; ++i) {
        const size_t size = std::min(FileBytes(binary), WholeWithin(binary, room));
        sizes.push_back(size);
        room = size == FileBytes(binary) ? room - size : 0;
    }
    return sizes;
}

bool IsBinPath(const std::string& path)
{
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".bin") == 0;
}

// Lines or records in a trace file that is whole.
size_t UnitsIn(const std::string& path)
{
    const std::string bytes = vtrace_test::ReadFile(path);
    if (!IsBinPath(path)) {
        return static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    }
    size_t records = 0;
    for (const vtrace_test::BinSection& section : vtrace_test::ParseBinFile(bytes).sections) {
        records += section.records.size();
    }
    return records;
}

// The save directories below `root`, oldest first: their names end in the save's time string.
std::vector<std::string> SaveDirs(const std::string& root)
{
    std::vector<std::string> dirs;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec) && it->path().filename().string().rfind("schedule_event_", 0) == 0) {
            dirs.push_back(it->path().string());
        }
    }
    std::sort(dirs.begin(), dirs.end());
    return dirs;
}

class TracerSaveFailureTest : public vtrace_test::TraceLibraryTest {
protected:
    void TearDown() override
    {
        zqos_standin::ResetFileAnswers();
        // The objects go first: the layout stays theirs until they are destroyed.
        TraceLibraryTest::TearDown();
        for (TraceStructEntry& layout : layouts_) {
            VtraceStructEntryExit(&layout);
        }
    }

    // A binary layout of `fields` fields of 100 bytes, freed after the objects that use it.
    TraceStructEntry* Layout(int fields = 1)
    {
        TraceStructEntry& layout = layouts_.emplace_back();
        layout.list = VtraceStructEntryListInit();
        VtraceStructEntryName(&layout, "full");
        for (int f = 0; f < fields; ++f) {
            VtraceStructItemSet(&layout, ("payload" + std::to_string(f)).c_str(), 0, 0, 100, 100);
        }
        return &layout;
    }

    // Objects "<prefix>0", "<prefix>1", ... each with a full ring of equal records of
    // `recordLen` bytes, binary ones with a layout of `fields` fields.
    void MakeFullObjects(bool binary, int count = kObjects, const std::string& prefix = "o",
                         size_t recordLen = kRecordLen, int fields = 1)
    {
        TraceAttr attr = {false, 0, 0, binary ? Layout(fields) : nullptr};
        const std::string record(recordLen, 'r');
        for (int i = 0; i < count; ++i) {
            TraHandle h = VtraceCreateWithAttr(TRACER_TYPE_SCHEDULE, (prefix + std::to_string(i)).c_str(), &attr);
            for (int r = 0; r < kRecords; ++r) {
                (void)VtraceSubmit(h, record.data(), static_cast<uint32_t>(record.size()));
            }
        }
    }

    // The first trace file that does not end after a whole line or record, with what is wrong.
    std::string TornFile() const
    {
        for (const std::string& path : vtrace_test::FindFilesContaining(Root(), "schedule_tracer_")) {
            const std::string bytes = vtrace_test::ReadFile(path);
            if (IsBinPath(path)) {
                vtrace_test::BinFile file = vtrace_test::ParseBinFile(bytes);
                if (!bytes.empty() && !file.ok) {
                    return path + ": torn binary file of " + std::to_string(bytes.size()) + " bytes";
                }
                continue;
            }
            if (!bytes.empty() && bytes.back() != '\n') {
                return path + ": torn last line of " + std::to_string(bytes.size()) + " bytes";
            }
            // Each line a time and a run of record bytes.
            for (size_t at = 0; at < bytes.size();) {
                const size_t end = bytes.find('\n', at);
                const std::string line = bytes.substr(at, end - at);
                if (line.size() <= 28 || !vtrace_test::MatchPattern(line.substr(0, 28), kTimePattern) ||
                    line.find_first_not_of('r', 28) != std::string::npos) {
                    return path + ": torn line at " + std::to_string(at);
                }
                at = end + 1;
            }
        }
        return "";
    }

    // The trace files left without a byte.
    std::vector<std::string> EmptyFiles() const
    {
        std::vector<std::string> empty;
        for (const std::string& path : vtrace_test::FindFilesContaining(Root(), "schedule_tracer_")) {
            if (std::filesystem::file_size(path) == 0) {
                empty.push_back(path);
            }
        }
        return empty;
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
    std::deque<TraceStructEntry> layouts_;
};

// In a child: the trace root covered by a fresh tmpfs of its own mount namespace, which ends with
// the child. False where mounting is not allowed.
bool MountTmpfsOnRoot(const std::string& root, unsigned long flags)
{
    return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("tmpfs", root.c_str(), "tmpfs", flags, "size=64k") == 0;
}

// Room on the file system that ends inside a batch of the first object's file.
struct FillCase {
    const char* name;
    bool binary;
    uint64_t room;
};

void PrintTo(const FillCase& c, std::ostream* os)
{
    *os << c.name;
}

class FillingFileSystemTest : public TracerSaveFailureTest, public ::testing::WithParamInterface<FillCase> {};

// The OS layer's writes find room for what the row gives: one write lands short, the others find
// none. The lines or records of the short write that landed whole stay in the file; the objects
// after it leave no file.
TEST_P(FillingFileSystemTest, SaveFailsAndNamesEveryObjectLeftOutWithItsErrno)
{
    const FillCase& c = GetParam();
    MakeFullObjects(c.binary);
    zqos_standin::SetWriteRoom(c.room);
    EXPECT_EQ(VtraceSave(TRACER_TYPE_SCHEDULE, false), -1);
    const std::vector<size_t> sizes = SizesWithin(c.binary, c.room);
    EXPECT_EQ(ObjectsFailedWith(ENOSPC), std::count_if(sizes.begin(), sizes.end(), [&](size_t size) {
                  return size < FileBytes(c.binary);
              }));
    EXPECT_EQ(TornFile(), "");
    EXPECT_EQ(EmptyFiles(), std::vector<std::string>());
    // What fitted is kept.
    for (int i = 0; i < kObjects; ++i) {
        const std::string name = "schedule_tracer_o" + std::to_string(i) + (c.binary ? ".bin" : ".txt");
        std::vector<std::string> files = vtrace_test::FindFiles(Root(), name);
        ASSERT_EQ(files.size(), sizes[i] == 0 ? 0U : 1U) << name;
        if (!files.empty()) {
            EXPECT_EQ(vtrace_test::ReadFile(files[0]).size(), sizes[i]) << name;
        }
    }

    zqos_standin::ResetFileAnswers();
    velmarlog::ClearRecords();
    EXPECT_EQ(VtraceSave(TRACER_TYPE_SCHEDULE, false), 0);
    EXPECT_EQ(CountMessages(DLOG_ERROR, ""), 0);
}

INSTANTIATE_TEST_SUITE_P(Rooms, FillingFileSystemTest,
                         ::testing::Values(FillCase{"Text24KiB", false, 24 * 1024},
                                           FillCase{"Text64KiBAnd100", false, 64 * 1024 + 100},
                                           FillCase{"Text68KiB", false, 68 * 1024},
                                           FillCase{"Text200KiB", false, 200 * 1024},
                                           FillCase{"Binary24KiB", true, 24 * 1024},
                                           FillCase{"Binary64KiBAnd100", true, 64 * 1024 + 100},
                                           FillCase{"Binary68KiB", true, 68 * 1024},
                                           FillCase{"Binary200KiB", true, 200 * 1024}),
                         [](const ::testing::TestParamInfo<FillCase>& info) { return info.param.name; });

// Two binary objects of one name share a file. The second's write finds room for its header and a
// few bytes more: the file is cut back to the first object's section, not left with a header whose
// fields and records are gone.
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

// A signal raised from inside the OS layer's k-th write, before it writes: the exact moment between
// two writes of a normal save at which the process learns it is to end.
std::atomic<int> g_writesToSignal{0};
int g_signalAtWrite = 0;

void SignalBeforeWrite()
{
    if (g_writesToSignal.fetch_sub(1, std::memory_order_relaxed) == 1) {
        raise(g_signalAtWrite);
    }
}

struct InterruptCase {
    const char* name;
    int signo;
    bool binary;
    int write;  // the save's write before which the signal comes, from 1
};

void PrintTo(const InterruptCase& c, std::ostream* os)
{
    *os << c.name;
}

class InterruptedSaveTest : public TracerSaveFailureTest, public ::testing::WithParamInterface<InterruptCase> {};

// Three objects whose files take more than one batch each (text lines of 100-byte records; binary
// records of 112 bytes behind a header of two fields): the signal comes before an object's first
// write or between two of its writes. SIGTERM runs the signal save, which writes every ring into a
// directory of its own; a fatal signal writes a stack file. Either way the process ends, and the
// interrupted save's files hold only whole lines or records.
TEST_P(InterruptedSaveTest, EveryFileLeftEndsAfterAWholeLineOrRecordAndNoneIsEmpty)
{
    const InterruptCase& c = GetParam();
#ifdef TRACE_TEST_SANITIZED
    if (c.signo != SIGTERM) {
        GTEST_SKIP() << "the sanitizer owns the fatal signals";
    }
#endif
    constexpr int kSaved = 3;
    vtrace_test::ChildExit exit = vtrace_test::RunInChild([&] {
        const struct rlimit noCore = {0, 0};
        (void)setrlimit(RLIMIT_CORE, &noCore);
        MakeFullObjects(c.binary, kSaved, "o", c.binary ? 112 : kRecordLen, 2);
        g_signalAtWrite = c.signo;
        g_writesToSignal.store(c.write, std::memory_order_relaxed);
        zqos_standin::SetWriteHook(SignalBeforeWrite);
        (void)VtraceSave(TRACER_TYPE_SCHEDULE, false);
        return 0;
    });
    EXPECT_TRUE(exit.bySignal);
    EXPECT_EQ(exit.code, c.signo);
    EXPECT_EQ(TornFile(), "");
    EXPECT_EQ(EmptyFiles(), std::vector<std::string>());
    // The interrupted save began first; what landed before the signal stays in its directory.
    std::vector<std::string> dirs = SaveDirs(Root());
    ASSERT_EQ(dirs.size(), c.signo == SIGTERM ? 2U : 1U);
    size_t kept = 0;
    for (const std::string& path : vtrace_test::FindFilesContaining(dirs[0], "schedule_tracer_")) {
        kept += UnitsIn(path);
    }
    if (c.write == 1) {
        EXPECT_EQ(kept, 0U);
    } else {
        EXPECT_GT(kept, 0U);
        EXPECT_LT(kept, static_cast<size_t>(kSaved * kRecords));
    }
    if (c.signo == SIGTERM) {
        std::vector<std::string> signalSaved = vtrace_test::FindFilesContaining(dirs[1], "schedule_tracer_");
        ASSERT_EQ(signalSaved.size(), static_cast<size_t>(kSaved));
        for (const std::string& path : signalSaved) {
            EXPECT_EQ(UnitsIn(path), static_cast<size_t>(kRecords)) << path;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Moments, InterruptedSaveTest,
    ::testing::Values(InterruptCase{"TermBeforeTextWrite1", SIGTERM, false, 1},
                      InterruptCase{"TermBeforeTextWrite2", SIGTERM, false, 2},
                      InterruptCase{"TermBeforeTextWrite3", SIGTERM, false, 3},
                      InterruptCase{"TermBeforeTextWrite4", SIGTERM, false, 4},
                      InterruptCase{"TermBeforeTextWrite5", SIGTERM, false, 5},
                      InterruptCase{"TermBeforeBinaryWrite1", SIGTERM, true, 1},
                      InterruptCase{"TermBeforeBinaryWrite2", SIGTERM, true, 2},
                      InterruptCase{"TermBeforeBinaryWrite3", SIGTERM, true, 3},
                      InterruptCase{"TermBeforeBinaryWrite4", SIGTERM, true, 4},
                      InterruptCase{"SegvBeforeTextWrite1", SIGSEGV, false, 1},
                      InterruptCase{"SegvBeforeTextWrite2", SIGSEGV, false, 2},
                      InterruptCase{"SegvBeforeBinaryWrite2", SIGSEGV, true, 2}),
    [](const ::testing::TestParamInfo<InterruptCase>& info) { return info.param.name; });

// A write of the normal save that the OS layer holds, as a stalled disk would: the end of the
// process would cut it short in the kernel, at a page and not at a line.
std::atomic<int> g_writesSeen{0};

void HoldFirstWrite()
{
    if (g_writesSeen.fetch_add(1, std::memory_order_acq_rel) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
}

// SIGTERM comes on the main thread while another thread's save is inside its first write: the
// handler lets that write land whole before the process ends, and no write of the save starts
// after it, so the first object's file holds its first batch and no other file is made.
TEST_F(TracerSaveFailureTest, SignalOnAnotherThreadLetsTheWriteInProgressLandAndStartsNoOther)
{
    constexpr int kSaved = 3;
    vtrace_test::ChildExit exit = vtrace_test::RunInChild([&] {
        MakeFullObjects(true, kSaved, "o", 112, 2);
        zqos_standin::SetWriteHook(HoldFirstWrite);
        std::thread saver([] { (void)VtraceSave(TRACER_TYPE_SCHEDULE, false); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (g_writesSeen.load(std::memory_order_acquire) == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        raise(SIGTERM);
        saver.join();
        return 0;
    });
    EXPECT_TRUE(exit.bySignal);
    EXPECT_EQ(exit.code, SIGTERM);
    EXPECT_EQ(TornFile(), "");
    std::vector<std::string> dirs = SaveDirs(Root());
    ASSERT_EQ(dirs.size(), 2U);
    std::vector<std::string> saved = vtrace_test::FindFilesContaining(dirs[0], "schedule_tracer_");
    ASSERT_EQ(saved.size(), 1U);
    EXPECT_EQ(vtrace_test::BaseName(saved[0]), "schedule_tracer_o0.bin");
    EXPECT_GT(UnitsIn(saved[0]), 0U);
    EXPECT_LT(UnitsIn(saved[0]), static_cast<size_t>(kRecords));
    EXPECT_EQ(vtrace_test::FindFilesContaining(dirs[1], "schedule_tracer_").size(), static_cast<size_t>(kSaved));
}

// SIGTERM from another thread at moments spread over a loop of saves of many objects of one
// record, which spend much of their time making files: it reaches the saving thread anywhere, also
// while a file is being made, or the other thread while a write is in progress, and no file is left
// empty or torn.
TEST_F(TracerSaveFailureTest, SignalAtAnyMomentOfSavesOfManySmallFilesLeavesNoneEmptyOrTorn)
{
    constexpr int kRuns = 20;
    constexpr int kSmallObjects = 40;
    for (int run = 0; run < kRuns; ++run) {
        std::filesystem::remove_all(Root() + "/vtrace");
        vtrace_test::ChildExit exit = vtrace_test::RunInChildWithin(20, [run] {
            for (int i = 0; i < kSmallObjects; ++i) {
                (void)VtraceSubmit(VtraceCreate(TRACER_TYPE_SCHEDULE, ("o" + std::to_string(i)).c_str()), "r", 1);
            }
            std::thread([run] {
                std::this_thread::sleep_for(std::chrono::microseconds(1000 + run % 10 * 300));
                (void)kill(getpid(), SIGTERM);
            }).detach();
            while (true) {
                (void)VtraceSave(TRACER_TYPE_SCHEDULE, false);
            }
            return 0;
        });
        ASSERT_TRUE(exit.bySignal) << "run " << run;
        ASSERT_EQ(exit.code, SIGTERM) << "run " << run;
        ASSERT_EQ(EmptyFiles(), std::vector<std::string>()) << "run " << run;
        ASSERT_EQ(TornFile(), "") << "run " << run;
    }
}

// SIGTERM comes before the save's first write and removes the file just made for it; the previous
// action ignores the signal, so the save goes on: the file is made again and the save is whole.
TEST_F(TracerSaveFailureTest, SaveGoingOnAfterTheSignalRemovedItsNewFileMakesItAgain)
{
    // One object: the signal save consumes the text records of those whose copy comes after it.
    constexpr int kSaved = 1;
    vtrace_test::ChildExit exit = vtrace_test::RunInChild([&] {
        TraceSignalUnregister();
        (void)signal(SIGTERM, SIG_IGN);
        if (TraceSignalRegister() != TRACE_SUCCESS) {
            return 2;
        }
        MakeFullObjects(false, kSaved);
        g_signalAtWrite = SIGTERM;
        g_writesToSignal.store(1, std::memory_order_relaxed);
        zqos_standin::SetWriteHook(SignalBeforeWrite);
        return VtraceSave(TRACER_TYPE_SCHEDULE, false) == 0 ? 0 : 1;
    });
    EXPECT_FALSE(exit.bySignal);
    EXPECT_EQ(exit.code, 0);
    std::vector<std::string> dirs = SaveDirs(Root());
    ASSERT_EQ(dirs.size(), 2U);
    for (const std::string& dir : dirs) {
        std::vector<std::string> files = vtrace_test::FindFilesContaining(dir, "schedule_tracer_");
        ASSERT_EQ(files.size(), static_cast<size_t>(kSaved)) << dir;
        for (const std::string& path : files) {
            EXPECT_EQ(UnitsIn(path), static_cast<size_t>(kRecords)) << path;
        }
    }
    EXPECT_EQ(TornFile(), "");
}

// The signal save onto a file system with room for 64 KiB, in the objects' slot order.
struct FullDiskCase {
    const char* name;
    bool binaryFirst;  // else the text objects come first
    bool ignored;      // SIGTERM's action before the library was to ignore it: the process goes on
};

void PrintTo(const FullDiskCase& c, std::ostream* os)
{
    *os << c.name;
}

class SignalSaveOnAFullDiskTest : public TracerSaveFailureTest, public ::testing::WithParamInterface<FullDiskCase> {};

// The first object's file takes the whole lines or records that fit and is cut back after the first
// write that does not land whole; the objects after it find no room and leave no file. Text records
// are consumed as the signal save reads them: one that goes on keeps every record after the first
// failed write, for the next save.
TEST_P(SignalSaveOnAFullDiskTest, FilesEndAfterAWholeLineOrRecordAndRecordsNotWrittenStayInTheRing)
{
    const FullDiskCase& c = GetParam();
    constexpr uint64_t kRoom = 64 * 1024;
    constexpr int kText = 4;
    constexpr int kBinary = 2;
    vtrace_test::ChildExit exit = vtrace_test::RunInChild([&] {
        if (c.ignored) {
            TraceSignalUnregister();
            (void)signal(SIGTERM, SIG_IGN);
            if (TraceSignalRegister() != TRACE_SUCCESS) {
                return 2;
            }
        }
        MakeFullObjects(c.binaryFirst, c.binaryFirst ? kBinary : kText, "a");
        MakeFullObjects(!c.binaryFirst, c.binaryFirst ? kText : kBinary, "b");
        zqos_standin::SetWriteRoom(kRoom);
        raise(SIGTERM);
        zqos_standin::ResetFileAnswers();
        return VtraceSave(TRACER_TYPE_SCHEDULE, false) == 0 ? 0 : 1;
    });
    if (c.ignored) {
        EXPECT_FALSE(exit.bySignal);
        EXPECT_EQ(exit.code, 0);
    } else {
        EXPECT_TRUE(exit.bySignal);
        EXPECT_EQ(exit.code, SIGTERM);
    }
    EXPECT_EQ(TornFile(), "");
    EXPECT_EQ(EmptyFiles(), std::vector<std::string>());
    std::vector<std::string> dirs = SaveDirs(Root());
    ASSERT_EQ(dirs.size(), c.ignored ? 2U : 1U);
    std::vector<std::string> signalSaved = vtrace_test::FindFilesContaining(dirs[0], "schedule_tracer_");
    ASSERT_EQ(signalSaved.size(), 1U);
    EXPECT_EQ(vtrace_test::BaseName(signalSaved[0]), c.binaryFirst ? "schedule_tracer_a0.bin" : "schedule_tracer_a0.txt");
    EXPECT_EQ(vtrace_test::ReadFile(signalSaved[0]).size(), WholeWithin(c.binaryFirst, kRoom));
    if (!c.ignored) {
        return;
    }
    // Text records read before a failed write are gone: the lines that landed, and the one that
    // did not; binary records are read without being consumed.
    const size_t landed = UnitsIn(signalSaved[0]);
    for (const std::string& path : vtrace_test::FindFilesContaining(dirs[1], "schedule_tracer_")) {
        const std::string name = vtrace_test::BaseName(path);
        size_t expected = kRecords;
        if (!IsBinPath(path)) {
            expected = name.find("_a0.") != std::string::npos ? kRecords - landed - 1 : kRecords - 1;
        }
        EXPECT_EQ(UnitsIn(path), expected) << name;
    }
    EXPECT_EQ(vtrace_test::FindFilesContaining(dirs[1], "schedule_tracer_").size(),
              static_cast<size_t>(kText + kBinary));
}

INSTANTIATE_TEST_SUITE_P(Orders, SignalSaveOnAFullDiskTest,
                         ::testing::Values(FullDiskCase{"TextFirst", false, false},
                                           FullDiskCase{"BinaryFirst", true, false},
                                           FullDiskCase{"TextFirstGoingOn", false, true},
                                           FullDiskCase{"BinaryFirstGoingOn", true, true}),
                         [](const ::testing::TestParamInfo<FullDiskCase>& info) { return info.param.name; });

}  // namespace


