/*
 * Checks the wrappers around strings, the environment, directories, descriptors and shared
 * libraries through their return codes, their outputs and the log records they leave. Table-driven
 * cases preset the output or clear the records before each call, so a result can be tied to that
 * call alone. The directory cases work on real files in a scratch directory that is removed when
 * the test ends. The library case needs libvelmar_hal.so to be loadable.
 */
#include "trace_test_support.h"
#include "utils/trace_library.h"
#include "utils/trace_system.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using vtrace_test::CountMessages;
using vtrace_test::ScratchDir;

TEST(TraceStrToInt, ParsesBase10WithinLongAndStoresOnlyInt32Values)
{
    struct Case {
        const char* text;
        TraStatus ret;
        int32_t out;  // value left in the output, preset to 42
    };
    // Parsing and storing have separate limits. 4294967296 fits a 64-bit long, so the call
    // succeeds, but it exceeds int32_t and the output keeps its 42. The value of twenty nines
    // overflows long itself and fails.
    const Case cases[] = {
        {"180000", TRACE_SUCCESS, 180000},
        {"-5", TRACE_SUCCESS, -5},
        {"2147483647", TRACE_SUCCESS, INT32_MAX},
        {"4294967296", TRACE_SUCCESS, 42},
        {"", TRACE_FAILURE, 42},
        {" ", TRACE_FAILURE, 42},
        {"12ab", TRACE_FAILURE, 42},
        {"99999999999999999999", TRACE_FAILURE, 42},
    };
    for (const Case& c : cases) {
        int32_t out = 42;
        EXPECT_EQ(TraceStrToInt(c.text, &out), c.ret) << c.text;
        EXPECT_EQ(out, c.out) << c.text;
    }
    int32_t out = 0;
    EXPECT_EQ(TraceStrToInt(nullptr, &out), TRACE_FAILURE);
    EXPECT_EQ(TraceStrToInt("1", nullptr), TRACE_FAILURE);
}

TEST(TraceGetEnvString, AcceptsValuesShorterThanTheBuffer)
{
    struct Case {
        size_t length;  // 0: empty; SIZE_MAX: unset
        TraStatus ret;
        const char* warning;
        const char* error;
    };
    const char* name = "VTRACE_TEST_ENV_LENGTH";
    // The lengths are set against the 255-byte buffer below. 254 characters and the terminator
    // just fit, 255 fail in the copy, and 256 are already reported with the same warning as an
    // empty or unset variable.
    const Case cases[] = {
        {254, TRACE_SUCCESS, nullptr, nullptr},
        {255, TRACE_FAILURE, nullptr, "strcpy env string failed"},
        {256, TRACE_FAILURE, "env VTRACE_TEST_ENV_LENGTH is null.", nullptr},
        {0, TRACE_FAILURE, "env VTRACE_TEST_ENV_LENGTH is null.", nullptr},
        {SIZE_MAX, TRACE_FAILURE, "env VTRACE_TEST_ENV_LENGTH is null.", nullptr},
    };
    for (const Case& c : cases) {
        // Without this, records of earlier cases would add to the exact counts below.
        velmarlog::ClearRecords();
        std::string value = c.length == SIZE_MAX ? "" : std::string(c.length, 'v');
        if (c.length == SIZE_MAX) {
            unsetenv(name);
        } else {
            setenv(name, value.c_str(), 1);
        }
        char buf[255] = {};
        EXPECT_EQ(TraceGetEnvString(name, buf, sizeof(buf)), c.ret) << c.length;
        if (c.ret == TRACE_SUCCESS) {
            EXPECT_EQ(std::string(buf), value);
        }
        if (c.warning != nullptr) {
            EXPECT_EQ(CountMessages(DLOG_WARN, c.warning), 1) << c.length;
        }
        if (c.error != nullptr) {
            EXPECT_EQ(CountMessages(DLOG_ERROR, c.error), 1) << c.length;
        }
    }
    // The environment belongs to the whole process, so the variable must not outlast the test.
    unsetenv(name);
}

TEST(TraceMkdir, CreatesWithExactModeAndLeavesExistingDirectoriesAlone)
{
    ScratchDir scratch;
    std::string made = scratch.Sub("made");
    // Under this mask a plain mkdir with 0750 would yield 0700. Finding 0750 shows that the mode
    // is applied regardless of the mask.
    mode_t oldMask = umask(077);
    EXPECT_EQ(TraceMkdir(made.c_str(), 0750, getuid(), getgid()), TRACE_SUCCESS);
    umask(oldMask);
    struct stat st = {};
    ASSERT_EQ(stat(made.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750U);

    // The mode is changed so that a second call which touched the existing directory would be
    // seen: it would turn 0700 back into 0750.
    ASSERT_EQ(chmod(made.c_str(), 0700), 0);
    EXPECT_EQ(TraceMkdir(made.c_str(), 0750, getuid(), getgid()), TRACE_SUCCESS);
    ASSERT_EQ(stat(made.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700U);

    // Missing parents are not created; the call fails instead.
    EXPECT_EQ(TraceMkdir(scratch.Sub("no/such/parent").c_str(), 0750, getuid(), getgid()), TRACE_FAILURE);
    velmarlog::ClearRecords();
    EXPECT_EQ(TraceMkdir(nullptr, 0750, 0, 0), TRACE_FAILURE);
    EXPECT_EQ(CountMessages(DLOG_ERROR, "invalid ptr parameter [dirPath](NULL)."), 1);
}

TEST(TraceRmdir, RemovesTheTreeButNeverFollowsSymbolicLinks)
{
    ScratchDir scratch;
    std::string outside = scratch.Sub("outside");
    std::string tree = scratch.Sub("tree");
    ASSERT_EQ(mkdir(outside.c_str(), 0700), 0);
    std::ofstream(outside + "/precious.txt") << "keep";
    ASSERT_EQ(mkdir(tree.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((tree + "/inner").c_str(), 0700), 0);
    std::ofstream(tree + "/inner/file.txt") << "x";
    // The tree gets one link to a directory, nested inside, and one to a file at its top level.
    // Following either could destroy "precious.txt", which lies outside the tree.
    ASSERT_EQ(symlink(outside.c_str(), (tree + "/inner/link").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/precious.txt").c_str(), (tree + "/filelink").c_str()), 0);

    std::string topLink = scratch.Sub("toplink");
    ASSERT_EQ(symlink(outside.c_str(), topLink.c_str()), 0);
    // A link given as the argument itself is refused, and the check further down shows that the
    // link is still there.
    EXPECT_EQ(TraceRmdir(topLink.c_str()), ZQ_ERROR);

    EXPECT_EQ(TraceRmdir(tree.c_str()), ZQ_SUCCESS);
    EXPECT_NE(access(tree.c_str(), F_OK), 0);
    EXPECT_EQ(access((outside + "/precious.txt").c_str(), F_OK), 0);
    EXPECT_EQ(access(topLink.c_str(), F_OK), 0);
    // The tree is gone by now, so removing it again is an error, not a silent success.
    EXPECT_EQ(TraceRmdir(tree.c_str()), ZQ_ERROR);
}

TEST(TraceClose, ClosesValidDescriptorsOnce)
{
    int32_t fd = open("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 0);
    // The function takes the address so that it can set the variable to -1. The second call then
    // finds -1 and has nothing to close; closing the old number again could hit a descriptor
    // opened since.
    TraceClose(&fd);
    EXPECT_EQ(fd, -1);
    TraceClose(&fd);
    TraceClose(nullptr);
    EXPECT_EQ(fd, -1);
}

TEST(TraceLibrary, LoadFuncResolvesPresentSymbolsAndWarnsForAbsentOnes)
{
    void* lib = TraceOpenLibrary("libvelmar_hal.so");
    ASSERT_NE(lib, nullptr);
    int marker = 0;
    // The absent symbol starts with a non-null handle, so the check can tell an entry left alone
    // from one overwritten with null. The count of 3 passed below includes the closing null entry.
    SymbolInfo table[] = {{"drvGetDevNum", nullptr}, {"noSuchDriverFunction", &marker}, {nullptr, nullptr}};
    velmarlog::ClearRecords();
    EXPECT_EQ(TraceLoadFunc(lib, table, 3), TRACE_SUCCESS);
    EXPECT_NE(table[0].handle, nullptr);
    EXPECT_EQ(table[1].handle, &marker);
    EXPECT_EQ(CountMessages(DLOG_WARN, "can not find function\"noSuchDriverFunction\" symbol."), 1);

    EXPECT_EQ(TraceLoadFunc(nullptr, table, 3), TRACE_INVALID_PARAM);
    EXPECT_EQ(TraceLoadFunc(lib, nullptr, 3), TRACE_INVALID_PARAM);
    EXPECT_EQ(TraceLoadFunc(lib, table, 0), TRACE_INVALID_PARAM);
    EXPECT_EQ(TraceCloseLibrary(lib), TRACE_SUCCESS);
    EXPECT_EQ(TraceCloseLibrary(nullptr), TRACE_INVALID_PARAM);
    EXPECT_EQ(TraceOpenLibrary(nullptr), nullptr);
    EXPECT_EQ(TraceOpenLibrary("libvtrace_no_such_library.so"), nullptr);
}

}  // namespace
