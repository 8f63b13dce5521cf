/*
 * Exercises the trace recorder against a real file system: how it picks its root directory, names
 * and creates event directories and files, evicts old directories from a ring of ten, and refuses
 * names that would leave their parent. The fixture prepares the trace attributes and a scratch
 * directory, but leaves starting the recorder to the test, which mostly does so through a helper
 * that sets the work path first. Checks then look at both the disk and the captured log records,
 * so a count holds only for what was logged since the records were last cleared. Cases that change
 * the user id or a resource limit run in a child process, whose exit code tells which step failed.
 */
#include "trace_test_support.h"
#include "utils/trace_system.h"
#include "utrace/recorder/trace_recorder.h"
#include "utrace/trace_attr.h"
#include "velmar_hal/hal_control.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using vtrace_test::CountMessages;
using vtrace_test::ScratchDir;

// Expected root when no usable work path is given. The home directory comes from the password
// database, not from HOME, and a user without an entry gives just "/velmar".
std::string DefaultRoot()
{
    struct passwd* pw = getpwuid(getuid());
    return std::string(pw != nullptr ? pw->pw_dir : "") + "/velmar";
}

// Resolves symbolic links and dot-dot parts, which needs every part of the path to exist. A path
// that can't be resolved gives an empty string.
std::string Canonical(const std::string& path)
{
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) != nullptr ? buf : "";
}

// A file that can't be opened reads as an empty string, so a caller can't tell it from an empty
// file.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

bool Exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

class TraceRecorderTest : public ::testing::Test {
protected:
    // Leaves the recorder itself uninitialised, so a test must start it before asking for a root
    // or a directory. The records are cleared last to keep messages from this setup out of the
    // counts.
    void SetUp() override
    {
        velmar_hal::ResetAnswers();
        ASSERT_EQ(TraceAttrInit(), TRACE_SUCCESS);
        velmarlog::ClearRecords();
    }
    // The recorder is shut down before the attributes, the reverse of the order they are started
    // in. The variable is process-wide, so leaving it set would carry one test's root into the
    // next.
    void TearDown() override
    {
        TraceRecorderExit();
        TraceAttrExit();
        unsetenv("VELMAR_WORK_PATH");
    }

    // Initialises the recorder with VELMAR_WORK_PATH set to `value` (nullptr: unset).
    void InitWith(const char* value)
    {
        // Shutting down first lets one test call this helper several times and get a root chosen
        // anew each time. On the first call in a test there is nothing to shut down yet.
        TraceRecorderExit();
        if (value == nullptr) {
            unsetenv("VELMAR_WORK_PATH");
        } else {
            setenv("VELMAR_WORK_PATH", value, 1);
        }
        // A fatal assertion in a helper returns only from the helper, so the test body still goes
        // on after a failure here.
        ASSERT_EQ(TraceRecorderInit(), TRACE_SUCCESS);
    }

    // Rebuilds the expected directory from the recorder's root and the process attributes. The
    // root is known only after initialisation, so call this after InitWith.
    std::string ProcessDir() const
    {
        return std::string(TraceRecorderGetRoot()) + "/vtrace/trace_" + std::to_string(TraceAttrGetPgid()) + "_" +
               std::to_string(TraceAttrGetPid()) + "_" + TraceAttrGetTime();
    }

    // GetDir with a time string made from `n`; returns the path handed out.
    std::string GetDir(int n, const char* tracer = "schedule")
    {
        char timeStr[29] = {};
        // Zero padding gives a fixed width of 20 digits: 7 becomes "00000000000000000007".
        // Different values of n therefore name different directories, and the same n names the
        // same one again.
        std::snprintf(timeStr, sizeof(timeStr), "%020d", n);
        TraceDirInfo* dir = TraceRecorderGetDir(timeStr, sizeof(timeStr), 4242, tracer);
        EXPECT_NE(dir, nullptr);
        // The path is copied out because the caller owns the returned structure and frees it on
        // the next line.
        std::string path = dir != nullptr ? dir->dirPath : "";
        TraceFree(dir);
        return path;
    }

    // googletest builds a new fixture object for each test, so directories made here aren't shared
    // between tests. It outlives TearDown, which runs before the fixture is destroyed.
    ScratchDir scratch_;
};

TEST_F(TraceRecorderTest, RootFromTheEnvironmentOrTheDefault)
{
    const std::string work = scratch_.Sub("work");
    ASSERT_EQ(mkdir(work.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(scratch_.Sub("work/inner").c_str(), 0700), 0);
    const std::string link = scratch_.Sub("link");
    ASSERT_EQ(symlink(work.c_str(), link.c_str()), 0);
    struct Case {
        const char* name;
        const char* value;
        std::string root;
        // A null pointer skips the warning check; it doesn't assert that no warning was logged.
        const char* warning;
    };
    // Steps into "inner" and back out twice, so it resolves to the work directory itself. "inner"
    // has to exist on disk for that to resolve.
    const std::string dotted = work + "/inner/../inner/..";
    const std::string missing = scratch_.Sub("missing");
    const Case cases[] = {
        {"unset", nullptr, DefaultRoot(), nullptr},
        {"empty", "", DefaultRoot(), nullptr},
        {"missing", missing.c_str(), DefaultRoot(), "doesn't exist or doesn't have write permission."},
        {"symbolic link", link.c_str(), Canonical(work), nullptr},
        {"dot-dot parts", dotted.c_str(), Canonical(work), nullptr},
    };
    for (const Case& c : cases) {
        // Cleared for each case, as the same root is logged by several of them and each must log
        // it exactly once.
        velmarlog::ClearRecords();
        InitWith(c.value);
        EXPECT_EQ(std::string(TraceRecorderGetRoot()), c.root) << c.name;
        if (c.warning != nullptr) {
            EXPECT_EQ(CountMessages(DLOG_WARN, c.warning), 1) << c.name;
        }
        EXPECT_EQ(CountMessages(DLOG_INFO, "use root path: " + c.root), 1) << c.name;
    }
}

// A directory path of exactly `length` characters below the scratch directory, made on disk.
std::string MakePathOfLength(const std::string& base, size_t length)
{
    std::string path = base;
    // Each part is at most 200 characters, which keeps it below the usual 255-character limit for
    // one name. With a base of 30 and a length of 254, the first part takes 200 and gives 231,
    // then 22 more give 254. If only one character is left, there is no room for a slash and a
    // name, so the result is one short: a base of 52 stops at 253. Callers therefore check the
    // size.
    while (path.size() + 1 < length) {
        const size_t part = std::min<size_t>(length - path.size() - 1, 200);
        path += "/" + std::string(part, 'p');
        // An existing directory is accepted because two calls with the same base can share their
        // first 200-character part.
        if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
            return "";
        }
    }
    return path;
}

TEST_F(TraceRecorderTest, WorkPathOf254CharactersIsTheLongestTaken)
{
    // The recorder reports a resolved root, so the base is resolved first. Otherwise a link in the
    // scratch path would change the length and break the direct comparison below.
    const std::string base = Canonical(scratch_.Path());
    const std::string longest = MakePathOfLength(base, 254);
    ASSERT_EQ(longest.size(), 254U);
    InitWith(longest.c_str());
    EXPECT_EQ(std::string(TraceRecorderGetRoot()), longest);

    velmarlog::ClearRecords();
    const std::string tooLong = MakePathOfLength(base, 255);
    ASSERT_EQ(tooLong.size(), 255U);
    // One character more is not cut to fit: the whole value is dropped, an error is logged and the
    // default root is used.
    InitWith(tooLong.c_str());
    EXPECT_EQ(std::string(TraceRecorderGetRoot()), DefaultRoot());
    EXPECT_EQ(CountMessages(DLOG_ERROR, "strcpy env string failed"), 1);
}

TEST_F(TraceRecorderTest, ReadOnlyWorkPathFallsBackToTheDefault)
{
    if (geteuid() == 0) {
        GTEST_SKIP() << "running as root, every directory is writable";
    }
    const std::string ro = scratch_.Sub("ro");
    // Mode 0500 lets the owner list and enter the directory but not write to it, so the path
    // exists and fails only on write permission.
    ASSERT_EQ(mkdir(ro.c_str(), 0500), 0);
    InitWith(ro.c_str());
    EXPECT_EQ(std::string(TraceRecorderGetRoot()), DefaultRoot());
}

TEST_F(TraceRecorderTest, UserWithoutPasswordEntryPutsTheRootUnderTheFileSystemRoot)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can take a user id without a password entry";
    }
    // The child is forked with the recorder shut down and no work path set, so its own
    // initialisation has to look up the home directory under the new user id.
    TraceRecorderExit();
    unsetenv("VELMAR_WORK_PATH");
    // The change of user stays in the child, so the parent keeps its rights for the tests that
    // follow. Codes 90 to 92 separate a failed user change, a failed initialisation and a wrong
    // root.
    vtrace_test::ChildExit exit = vtrace_test::RunInChild([] {
        if (vtrace_test::BecomeUserWithoutPasswordEntry() < 0) {
            return 90;
        }
        velmarlog::ClearRecords();
        if (TraceRecorderInit() != TRACE_SUCCESS) {
            return 91;
        }
        const int rc = std::string(TraceRecorderGetRoot()) == "/velmar" &&
                               CountMessages(DLOG_INFO, "use root path: /velmar") == 1
                           ? 0
                           : 92;
        TraceRecorderExit();
        return rc;
    });
    EXPECT_FALSE(exit.bySignal);
    EXPECT_EQ(exit.code, 0);
}

TEST_F(TraceRecorderTest, EventDirectoriesFormTheTreeWithTheirMode)
{
    InitWith(scratch_.Path().c_str());
    const std::string path = GetDir(7);
    // The name joins the tracer, "event", the pid passed by the helper (4242) and the time string.
    EXPECT_EQ(path, ProcessDir() + "/schedule_event_4242_00000000000000000007");
    for (const std::string& level : {Canonical(scratch_.Path()) + "/vtrace", ProcessDir(), path}) {
        struct stat st = {};
        ASSERT_EQ(stat(level.c_str(), &st), 0) << level;
        // The mask 07777 also covers the set-id and sticky bits, so the mode must be exactly 0750
        // at all three levels.
        EXPECT_EQ(st.st_mode & 07777, 0750U) << level;
    }
}

TEST_F(TraceRecorderTest, RingOfTenRemovesTheOldestAndKeepsCopiesValid)
{
    InitWith(scratch_.Path().c_str());
    std::vector<std::string> dirs;
    // Fills the ring without overflowing it, so all ten directories must still exist. The eleventh
    // then pushes out number 1 and the twelfth number 2, one removal for each new entry.
    for (int n = 1; n <= 10; ++n) {
        dirs.push_back(GetDir(n));
    }
    for (const std::string& d : dirs) {
        EXPECT_TRUE(Exists(d)) << d;
    }
    dirs.push_back(GetDir(11));
    EXPECT_FALSE(Exists(dirs[0]));
    EXPECT_TRUE(Exists(dirs[1]));
    EXPECT_EQ(CountMessages(DLOG_INFO, "remove dir " + dirs[0] + " successs."), 1);
    dirs.push_back(GetDir(12));
    EXPECT_FALSE(Exists(dirs[1]));
    EXPECT_TRUE(Exists(dirs[2]));
}

TEST_F(TraceRecorderTest, DirectoryStillNamedByANewerEntryIsKept)
{
    InitWith(scratch_.Path().c_str());
    const std::string shared = GetDir(1);
    // Asking again for the same time string returns the same path but takes a second slot in the
    // ring.
    EXPECT_EQ(GetDir(1), shared);
    // Eight more entries join the two for the shared directory and fill the ring at ten, so the
    // next request is the first to evict.
    for (int n = 2; n <= 9; ++n) {
        GetDir(n);
    }
    GetDir(10);  // evicts the first entry, but the second still names the directory
    EXPECT_TRUE(Exists(shared));
    GetDir(11);  // evicts the second
    EXPECT_FALSE(Exists(shared));
}

TEST_F(TraceRecorderTest, TracerFilesAreAppendedAndNamed)
{
    InitWith(scratch_.Path().c_str());
    char timeStr[29] = "20240101000000000000";
    TraceDirInfo* dir = TraceRecorderGetDir(timeStr, sizeof(timeStr), 1, "schedule");
    ASSERT_NE(dir, nullptr);
    const TraceRecorderInfo info = {"schedule", "obj", ".txt"};
    // The file is opened and closed once for each text, so finding both proves that reopening
    // neither truncates nor overwrites. Both texts are 4 bytes long, matching the length passed to
    // the write.
    for (const char* text : {"one\n", "two\n"}) {
        int32_t fd = -1;
        ASSERT_EQ(TraceRecorderGetFd(&info, dir, &fd), TRACE_SUCCESS);
        EXPECT_EQ(TraceRecorderWrite(fd, text, 4), TRACE_SUCCESS);
        TraceClose(&fd);
    }
    const std::string file = std::string(dir->dirPath) + "/schedule_tracer_obj.txt";
    EXPECT_EQ(ReadFile(file), "one\ntwo\n");
    struct stat st = {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // Only bits outside 0640 count as an error, since the umask may take some away: 0600 passes,
    // while 0644 leaves 04 and fails.
    EXPECT_EQ(st.st_mode & 0777 & ~0640U, 0U);

    int32_t fd = -1;
    EXPECT_EQ(TraceRecorderGetFd(nullptr, dir, &fd), TRACE_FAILURE);
    EXPECT_EQ(TraceRecorderGetFd(&info, nullptr, &fd), TRACE_FAILURE);
    // Too long for the recorder's path formatting, so the call fails with its own message instead
    // of opening a file under a shortened name.
    const std::string longName(400, 'n');
    const TraceRecorderInfo tooLong = {"schedule", longName.c_str(), ".txt"};
    EXPECT_EQ(TraceRecorderGetFd(&tooLong, dir, &fd), TRACE_FAILURE);
    EXPECT_EQ(CountMessages(DLOG_ERROR, "invalid ptr parameter [info](NULL)."), 1);
    EXPECT_EQ(CountMessages(DLOG_ERROR, "invalid ptr parameter [dir](NULL)."), 1);
    EXPECT_EQ(CountMessages(DLOG_ERROR, "snprintf_s file path failed"), 1);
    TraceFree(dir);
}

TEST_F(TraceRecorderTest, EventFilesStayInTheirDirectory)
{
    InitWith(scratch_.Path().c_str());
    char timeStr[29] = "20240101000000000001";
    TraceDirInfo* dir = TraceRecorderGetDir(timeStr, sizeof(timeStr), 1, "devEvent");
    ASSERT_NE(dir, nullptr);
    const TraceFileInfo good = {"oom", "2024-01-01-10:00:00", 321};
    int32_t fd = -1;
    ASSERT_EQ(TraceRecorderGetEventFd(&good, dir, &fd), TRACE_SUCCESS);
    TraceClose(&fd);
    EXPECT_TRUE(Exists(std::string(dir->dirPath) + "/oom_321_2024-01-01-10:00:00.txt"));
    // The time string is checked as well as the event name: the second entry has a harmless name
    // but a slash in its time. All four refusals log the same message, a null name included.
    for (const TraceFileInfo& bad : {TraceFileInfo{"../../escape", "t", 1}, TraceFileInfo{"e", "../t", 1},
                                     TraceFileInfo{"..", "t", 1}, TraceFileInfo{nullptr, "t", 1}}) {
        EXPECT_EQ(TraceRecorderGetEventFd(&bad, dir, &fd), TRACE_FAILURE);
    }
    EXPECT_EQ(CountMessages(DLOG_ERROR, "invalid event file name"), 4);
    TraceFree(dir);
}

// Names that would lead a directory or file out of its parent, or name none.
const char* const kUnsafeNames[] = {"../../../escaped", "..", ".", "", "a/b", "/abs"};

TEST_F(TraceRecorderTest, NamesThatAreNotPlainMakeNoDirectoryOrFile)
{
    // The root sits one level below the scratch directory so that an escape lands somewhere the
    // test can look. Three steps up from the process directory pass "vtrace" and "root" and end in
    // the scratch directory.
    ASSERT_EQ(mkdir(scratch_.Sub("root").c_str(), 0700), 0);
    InitWith(scratch_.Sub("root").c_str());
    char timeStr[29] = "20240101000000000000";
    for (const char* name : kUnsafeNames) {
        velmarlog::ClearRecords();
        EXPECT_EQ(TraceRecorderGetDir(timeStr, sizeof(timeStr), 1, name), nullptr) << name;
        // Counted before the safe form runs, so the single message belongs to TraceRecorderGetDir
        // alone.
        EXPECT_EQ(CountMessages(DLOG_ERROR, std::string("invalid dir name [") + name + "]."), 1) << name;
        const TraceRecorderInfo tracer = {name, "obj", ".txt"};
        int32_t fd = -1;
        EXPECT_EQ(TraceRecorderSafeGetFd(timeStr, sizeof(timeStr), &tracer, &fd), TRACE_FAILURE) << name;
        EXPECT_EQ(fd, -1);
    }
    // Where "../../../escaped" would have led from the process directory.
    EXPECT_FALSE(Exists(scratch_.Sub("escaped_event_1_20240101000000000000")));

    // The ring holds only what was handed out: ten good directories later, none of the refused
    // names was entered or removed.
    TraceDirInfo* dir = TraceRecorderGetDir(timeStr, sizeof(timeStr), 1, "schedule");
    ASSERT_NE(dir, nullptr);
    for (const char* name : kUnsafeNames) {
        const TraceFileInfo event = {name, "t", 1};
        int32_t fd = -1;
        EXPECT_EQ(TraceRecorderGetEventFd(&event, dir, &fd), TRACE_FAILURE) << name;
    }
    // The records were last cleared in the final pass of the first loop, and this message comes
    // from the event calls, one for each of the six names.
    EXPECT_EQ(CountMessages(DLOG_ERROR, "invalid event file name"), 6);
    TraceFree(dir);
}

// A tracer file's name is judged whole: an object name makes its file unless a "/" would take it
// out of its directory, in both forms of the recorder.
TEST_F(TraceRecorderTest, TracerFileNamesAreJudgedWhole)
{
    InitWith(scratch_.Path().c_str());
    char timeStr[29] = "20240101000000000000";
    TraceDirInfo* dir = TraceRecorderGetDir(timeStr, sizeof(timeStr), 1, "schedule");
    ASSERT_NE(dir, nullptr);
    // The safe form uses the calling process's own pid and makes a separate directory, so its
    // files are looked for here and not under the directory obtained above.
    const std::string safeDir = std::string(TraceRecorderGetRoot()) + "/vtrace/trace_" +
                                std::to_string(TraceAttrGetPgid()) + "_" + std::to_string(TraceAttrGetPid()) + "_" +
                                TraceAttrGetTime() + "/stackcore_event_" + std::to_string(getpid()) + "_" + timeStr;
    // The object name is only the middle of the file name, so dots are harmless there: ".." gives
    // "schedule_tracer_...txt", an ordinary name. A slash is refused wherever it stands, even at
    // the end.
    const struct {
        const char* objName;
        const char* file;  // NULL: refused
    } cases[] = {
        {"", "_tracer_.txt"},          {".", "_tracer_..txt"},   {"..", "_tracer_...txt"},
        {"a/b", nullptr},              {"/abs", nullptr},        {"../../../escaped", nullptr},
        {"x/", nullptr},
    };
    int refused = 0;
    for (const auto& c : cases) {
        const TraceRecorderInfo object = {"schedule", c.objName, ".txt"};
        const TraceRecorderInfo stack = {"stackcore", c.objName, ".txt"};
        EXPECT_EQ(TraceRecorderIsTracerFileName(&object), c.file != nullptr) << c.objName;
        int32_t fd = -1;
        EXPECT_EQ(TraceRecorderGetFd(&object, dir, &fd), c.file != nullptr ? TRACE_SUCCESS : TRACE_FAILURE)
            << c.objName;
        TraceClose(&fd);
        EXPECT_EQ(TraceRecorderSafeGetFd(timeStr, sizeof(timeStr), &stack, &fd),
                  c.file != nullptr ? TRACE_SUCCESS : TRACE_FAILURE)
            << c.objName;
        TraceClose(&fd);
        if (c.file != nullptr) {
            EXPECT_TRUE(Exists(std::string(dir->dirPath) + "/schedule" + c.file)) << c.objName;
            EXPECT_TRUE(Exists(safeDir + "/stackcore" + c.file)) << c.objName;
        } else {
            ++refused;
        }
    }
    // A refused name passes through three calls in the loop, yet this message must appear only
    // once for each such name.
    EXPECT_EQ(CountMessages(DLOG_ERROR, "invalid tracer file name"), refused);
    EXPECT_FALSE(Exists(scratch_.Sub("escaped.txt")));
    const TraceRecorderInfo noName = {"schedule", nullptr, ".txt"};
    EXPECT_FALSE(TraceRecorderIsTracerFileName(&noName));
    EXPECT_FALSE(TraceRecorderIsTracerFileName(nullptr));
    TraceFree(dir);
}

TEST(TraceRecorderNames, PlainNamesAreSinglePathParts)
{
    // Only "." and ".." have a special meaning to the file system, so "...", a leading dot,
    // trailing dots and a space are all accepted.
    for (const char* name : {"schedule", "a.b", "...", ".hidden", "x..", "e v"}) {
        EXPECT_TRUE(TraceRecorderIsPlainName(name)) << name;
    }
    for (const char* name : kUnsafeNames) {
        EXPECT_FALSE(TraceRecorderIsPlainName(name)) << name;
    }
    EXPECT_FALSE(TraceRecorderIsPlainName(nullptr));
}

TEST_F(TraceRecorderTest, SafeFormMakesTheChainOutsideTheRing)
{
    InitWith(scratch_.Path().c_str());
    char timeStr[29] = "1700000000";
    const TraceRecorderInfo info = {"stackcore", "11_0_prog_1700000000", ".txt"};
    int32_t fd = -1;
    ASSERT_EQ(TraceRecorderSafeGetFd(timeStr, sizeof(timeStr), &info, &fd), TRACE_SUCCESS);
    EXPECT_EQ(TraceRecorderWrite(fd, "[stack]\n", 8), TRACE_SUCCESS);
    TraceClose(&fd);
    const std::string dir = ProcessDir() + "/stackcore_event_" + std::to_string(getpid()) + "_1700000000";
    EXPECT_EQ(ReadFile(dir + "/stackcore_tracer_11_0_prog_1700000000.txt"), "[stack]\n");
    // Eleven ring directories are one more than the ring holds. Had the safe form's directory
    // taken a slot, it would have been the oldest and been removed by now.
    for (int n = 1; n <= 11; ++n) {
        GetDir(n);
    }
    EXPECT_TRUE(Exists(dir));
    const std::string longName(300, 'n');
    const TraceRecorderInfo tooLong = {"stackcore", longName.c_str(), ".txt"};
    EXPECT_EQ(TraceRecorderSafeGetFd(timeStr, sizeof(timeStr), &tooLong, &fd), TRACE_FAILURE);
}

TEST_F(TraceRecorderTest, ShortWriteIsAFailureAndKeepsWhatWasWritten)
{
    const std::string file = scratch_.Sub("limited.txt");
    // A file-size limit of 10 bytes makes the kernel take only the first 10 bytes of a write.
    vtrace_test::ChildExit exit = vtrace_test::RunInChild([&] {
        // Sets both the soft and the hard limit, which lasts only as long as the child. A further
        // write at the limit would raise SIGXFSZ, whose default action ends the process, so the
        // check on bySignal matters here too.
        struct rlimit limit = {10, 10};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return 90;
        }
        int32_t fd = open(file.c_str(), O_WRONLY | O_CREAT, 0600);
        const std::string text(100, 'm');
        TraStatus ret = TraceRecorderWrite(fd, text.data(), static_cast<uint32_t>(text.size()));
        TraceClose(&fd);
        return ret == TRACE_FAILURE ? 0 : 91;
    });
    EXPECT_FALSE(exit.bySignal);
    EXPECT_EQ(exit.code, 0);
    // The failure status doesn't undo anything: the 10 bytes the kernel accepted stay in the file.
    EXPECT_EQ(ReadFile(file), std::string(10, 'm'));
    EXPECT_EQ(TraceRecorderWrite(-1, "x", 1), TRACE_FAILURE);
}

TEST_F(TraceRecorderTest, GetDirBeforeInitIsRefused)
{
    // No test step has started the recorder, so this call makes the uninitialised state explicit.
    // TearDown shuts it down once more.
    TraceRecorderExit();
    char timeStr[29] = "20240101000000000000";
    EXPECT_EQ(TraceRecorderGetDir(timeStr, sizeof(timeStr), 1, "schedule"), nullptr);
    EXPECT_EQ(CountMessages(DLOG_ERROR, "recorder has not been inited."), 1);
}

}  // namespace
