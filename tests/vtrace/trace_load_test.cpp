// The real shared library, loaded and unloaded in child processes: its set-up on the host side,
// on another platform and without a driver, and its signal and crash handling in a helper
// program. This binary links neither the library nor the driver stand-in.
#include "trace_files.h"
#include "trace_test_support.h"
#include "utrace/vtrace_api.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <initializer_list>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using vtrace_test::ChildExit;
using vtrace_test::CountMessages;
using vtrace_test::FindFilesContaining;
using vtrace_test::ReadFile;
using vtrace_test::RunInChild;
using vtrace_test::ScratchDir;

std::string LibDir()
{
    const char* dir = std::getenv("VIXO_TEST_LIB_DIR");
    return dir != nullptr ? dir : ".";
}

std::string TraceLibrary()
{
    return LibDir() + "/libvelmar_trace.so";
}

const int kWatched[] = {SIGINT, SIGTERM, SIGSEGV, SIGABRT};

// A null new action makes sigaction only report the current one. On Linux sa_handler and
// sa_sigaction share storage, so this one field identifies a handler of either form, and SIG_DFL
// reads as null.
void* HandlerOf(int signo)
{
    struct sigaction current = {};
    sigaction(signo, nullptr, &current);
    return reinterpret_cast<void*>(current.sa_sigaction);
}

// The actions of the watched signals, to compare before and after a load or unload (a sanitizer
// may own some of them before the library comes).
std::vector<void*> Actions()
{
    std::vector<void*> out;
    for (int signo : kWatched) {
        out.push_back(HandlerOf(signo));
    }
    return out;
}

// True only if each watched signal has a new handler, which is stricter than `Actions() !=
// before`. The comparison goes by position, so `before` must come from Actions() as well.
bool AllChanged(const std::vector<void*>& before)
{
    std::vector<void*> now = Actions();
    for (size_t i = 0; i < now.size(); ++i) {
        if (now[i] == before[i]) {
            return false;
        }
    }
    return true;
}

enum class Driver { Host, OtherPlatform, None };

// Loads the library in a child with `driver` answering and runs `check` on it (with the actions
// found before the load) before unloading; the unload must put those actions back.
ChildExit LoadIn(Driver driver, const std::string& root,
                 const std::function<int(void*, const std::vector<void*>&)>& check)
{
    // Environment, loaded libraries and signal actions change only in the child, so cases cannot
    // disturb one another. The outcome travels back as the exit code: 89 to 94 name the failed
    // step here, small numbers come from `check`, and 0 means everything held through the unload.
    return RunInChild([&] {
        setenv("VELMAR_WORK_PATH", root.c_str(), 1);
        if (driver == Driver::OtherPlatform) {
            setenv("VELMAR_HAL_STANDIN_PLATFORM", "0", 1);
        }
        // RTLD_GLOBAL lets the trace library opened later resolve symbols from this one, and
        // RTLD_NOW makes an unresolved symbol fail here instead of at a first call.
        if (driver != Driver::None && dlopen((LibDir() + "/libvelmar_hal.so").c_str(), RTLD_NOW | RTLD_GLOBAL) == nullptr) {
            return 90;
        }
        std::string path = TraceLibrary();
        if (driver == Driver::None) {
            for (const char* dep : {"/libzqos.so", "/libcbnd.so"}) {
                if (dlopen((LibDir() + dep).c_str(), RTLD_NOW | RTLD_GLOBAL) == nullptr) {
                    return 89;
                }
            }
            path = LibDir() + "/no_driver/libvelmar_trace.so";
        }
        // Taken after the dependencies are in and directly before the library, so the difference
        // measured is that of the library's own load. Clearing the log likewise drops what the
        // earlier loads wrote.
        const std::vector<void*> before = Actions();
        velmarlog::ClearRecords();
        void* lib = dlopen(path.c_str(), RTLD_NOW);
        if (lib == nullptr) {
            return 91;
        }
        int ret = check(lib, before);
        if (ret != 0) {
            return ret;
        }
        // From here on the log holds only what the unload writes, so an error recorded while
        // `check` ran does not end in 94.
        velmarlog::ClearRecords();
        if (dlclose(lib) != 0) {
            return 92;
        }
        // Comparing whole vectors demands that all watched signals are back: a handler still
        // pointing into the unmapped library would crash on its next signal.
        if (Actions() != before) {
            return 93;
        }
        return vtrace_test::Messages(DLOG_ERROR).empty() ? 0 : 94;
    });
}

template <typename F>
F Symbol(void* lib, const char* name)
{
    return reinterpret_cast<F>(dlsym(lib, name));
}

TEST(TraceLoad, HostSideSetsEverythingUpAndUnloadTakesItDown)
{
    ScratchDir root;
    // Each failed condition has its own code, because a gtest failure raised in the child would
    // not reach the parent's results: 1 for the log, 2 for the signals, 3 for the calls.
    ChildExit exit = LoadIn(Driver::Host, root.Path(), [](void* lib, const std::vector<void*>& before) {
        if (CountMessages(DLOG_INFO, "trace init success.") != 1) {
            return 1;
        }
        if (!AllChanged(before)) {
            return 2;
        }
        auto create = Symbol<TraHandle (*)(TracerType, const char*)>(lib, "VtraceCreate");
        auto getEvent = Symbol<TraEventHandle (*)(const char*)>(lib, "VtraceEventGetHandle");
        // Valid handles are positive, so zero counts as a failure too. The null test comes first
        // and keeps `create` from being called through a null pointer.
        if (create == nullptr || create(TRACER_TYPE_SCHEDULE, "loaded") <= 0 ||
            getEvent("trace_inner_event") <= 0) {
            return 3;
        }
        return 0;
    });
    EXPECT_FALSE(exit.bySignal);
    EXPECT_EQ(exit.code, 0);
}

TEST(TraceLoad, ElsewhereOnlyTheAttributesAreSetAndCallsAreNotSupported)
{
    // Both cases must look alike from outside: one information message, untouched signal actions
    // and refused calls.
    for (Driver driver : {Driver::OtherPlatform, Driver::None}) {
        ScratchDir root;
        ChildExit exit = LoadIn(driver, root.Path(), [](void* lib, const std::vector<void*>& before) {
            if (CountMessages(DLOG_INFO, "vtrace is not supported, init nothing.") != 1) {
                return 1;
            }
            if (Actions() != before) {
                return 4;
            }
            auto create = Symbol<TraHandle (*)(TracerType, const char*)>(lib, "VtraceCreate");
            auto save = Symbol<TraStatus (*)(TracerType, bool)>(lib, "VtraceSave");
            // The operands run left to right, so the warning is counted after VtraceCreate has
            // logged it. Creation reports -2 and saving -5.
            if (create(TRACER_TYPE_SCHEDULE, "x") != -2 || save(TRACER_TYPE_SCHEDULE, false) != -5 ||
                CountMessages(DLOG_WARN, "VtraceCreate is not supported on device side") != 1) {
                return 2;
            }
            return 0;
        });
        EXPECT_FALSE(exit.bySignal);
        EXPECT_EQ(exit.code, 0) << static_cast<int>(driver);
    }
}

// Runs the helper program in `mode` with the trace root in `root`.
ChildExit RunHelper(const std::string& mode, const std::string& root, const char* coredumpEnv = nullptr)
{
    pid_t pid = fork();
    if (pid == 0) {
        // Set after the fork, so the test process keeps its own environment; exec passes the
        // variables on to the helper.
        setenv("VELMAR_WORK_PATH", root.c_str(), 1);
        if (coredumpEnv != nullptr) {
            setenv("VELMAR_COREDUMP_SIGNAL", coredumpEnv, 1);
        }
        std::string lib = TraceLibrary();
        const char* emulator = std::getenv("VIXO_TEST_EMULATOR");
        if (emulator != nullptr && *emulator != '\0') {
            execl(emulator, emulator, TRACE_CRASH_HELPER, lib.c_str(), mode.c_str(), static_cast<char*>(nullptr));
        } else {
            execl(TRACE_CRASH_HELPER, TRACE_CRASH_HELPER, lib.c_str(), mode.c_str(), static_cast<char*>(nullptr));
        }
        // Reached only if exec failed. _exit skips the exit handlers and buffered output inherited
        // from the test process.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // `code` is the signal number for a killed child and the exit status otherwise, so it has to
    // be read together with bySignal.
    if (WIFSIGNALED(status)) {
        return ChildExit{true, WTERMSIG(status)};
    }
    return ChildExit{false, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

class TraceCrashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifdef TRACE_TEST_SANITIZED
        GTEST_SKIP() << "the sanitizer owns the fatal signals";
#endif
    }
    ScratchDir root_;
};

// A final newline adds no empty line, while an empty line in the middle is kept: "a\n\nb\n" gives
// "a", "" and "b".
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

TEST_F(TraceCrashTest, SegvDeepInACallChainWritesTwentyFramesThenDies)
{
    ChildExit exit = RunHelper("segv", root_.Path());
    EXPECT_TRUE(exit.bySignal);
    EXPECT_EQ(exit.code, SIGSEGV);
    // In the name, 11 is SIGSEGV and 0 marks the first capture of the process.
    std::vector<std::string> files = FindFilesContaining(root_.Path(), "stackcore_tracer_11_0_");
    ASSERT_EQ(files.size(), 1U);
    // The short program name is cut to 15 characters by the system.
    EXPECT_TRUE(vtrace_test::MatchPattern(vtrace_test::BaseName(files[0]), "stackcore_tracer_11_0_trace_crash_*_+.txt"))
        << files[0];
    EXPECT_TRUE(vtrace_test::MatchPattern(vtrace_test::DirOf(files[0]), "*/stackcore_event_+_+"));
    std::vector<std::string> lines = Lines(ReadFile(files[0]));
    ASSERT_EQ(lines.size(), 21U) << ReadFile(files[0]);
    EXPECT_EQ(lines[0], "[stack]");
    const std::string hex(16, '?');
    for (size_t i = 1; i < lines.size(); ++i) {
        // Frames count from 0, so lines[1] starts with "#0 " and lines[20] with "#19 ". The space
        // in the prefix keeps "#1" from accepting "#10".
        const std::string number = "#" + std::to_string(i - 1) + " ";
        EXPECT_EQ(lines[i].rfind(number, 0), 0U) << lines[i];
        EXPECT_TRUE(vtrace_test::MatchPattern(lines[i].substr(number.size()),
                                              "0x" + hex + " 0x" + hex + " /*/trace_crash_helper"))
            << lines[i];
    }
}

// The number after the signal rises across different signals: 3 gets 0, 5 gets 1, 6 gets 2. A
// third file means the process outlived the first two captures, and its end by SIGABRT means the
// last capture did not swallow the signal.
TEST_F(TraceCrashTest, CapturesAreCountedAcrossSignalsAndThePreviousActionsRun)
{
    ChildExit exit = RunHelper("counts", root_.Path());
    EXPECT_TRUE(exit.bySignal);
    EXPECT_EQ(exit.code, SIGABRT);
    for (const char* part : {"stackcore_tracer_3_0_", "stackcore_tracer_5_1_", "stackcore_tracer_6_2_"}) {
        std::vector<std::string> files = FindFilesContaining(root_.Path(), part);
        ASSERT_EQ(files.size(), 1U) << part;
        // Frames inside the C library have no frame pointers to follow: either form is right.
        const std::string content = ReadFile(files[0]);
        EXPECT_TRUE(content.rfind("[stack]\n#0 0x", 0) == 0 || content.rfind("invalid register value, ", 0) == 0)
            << content;
    }
}

TEST_F(TraceCrashTest, CaptureOffWritesNothingAndOtherValuesKeepItOn)
{
    // Only the exact lower-case "none" turns the capture off. The process must die of SIGSEGV in
    // all three cases, captured or not.
    struct Case {
        const char* env;
        size_t files;
    } cases[] = {{"none", 0}, {"NONE", 1}, {"0", 1}};
    for (const Case& c : cases) {
        ScratchDir root;
        ChildExit exit = RunHelper("segv", root.Path(), c.env);
        EXPECT_TRUE(exit.bySignal) << c.env;
        EXPECT_EQ(exit.code, SIGSEGV) << c.env;
        EXPECT_EQ(FindFilesContaining(root.Path(), "stackcore_tracer_").size(), c.files) << c.env;
    }
}

TEST_F(TraceCrashTest, SigtermSavesThroughTheLoadedLibrary)
{
    ChildExit exit = RunHelper("sigterm", root_.Path());
    EXPECT_TRUE(exit.bySignal);
    EXPECT_EQ(exit.code, SIGTERM);
    std::vector<std::string> files = FindFilesContaining(root_.Path(), "schedule_tracer_helper.txt");
    ASSERT_EQ(files.size(), 1U);
    std::vector<std::string> lines = Lines(ReadFile(files[0]));
    ASSERT_EQ(lines.size(), 2U);
    // The time prefix takes 28 characters: 19 for date and time, 4 each for the milliseconds and
    // microseconds with their dots, and a space. substr throws if a line is shorter.
    EXPECT_EQ(lines[0].substr(28), "alpha");
    EXPECT_EQ(lines[1].substr(28), "beta");
}

}  // namespace
