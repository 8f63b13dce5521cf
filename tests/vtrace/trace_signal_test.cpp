// Every case that installs handlers or raises runs in a forked child and checks how it ended.
#include "trace_test_support.h"
#include "utrace/trace_signal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>
#include <unistd.h>

namespace {

using vtrace_test::ChildExit;
using vtrace_test::RunInChild;

const int32_t kBoth[] = {SIGINT, SIGTERM};

// Each callback run writes one byte naming its data into a pipe the parent reads afterwards.
int g_pipe[2];
char g_tagInt = 'i';
char g_tagTerm = 't';

TraStatus WriteTag(const void* data)
{
    (void)write(g_pipe[1], data, 1);
    errno = EIO;  // the handler must hide this from the interrupted code
    return TRACE_SUCCESS;
}

// Raises SIGTERM from inside the SIGINT save: it must stay pending until the save is done.
TraStatus WriteTagAndRaiseTerm(const void* data)
{
    (void)WriteTag(data);
    raise(SIGTERM);
    return TRACE_SUCCESS;
}

class TraceSignalTest : public ::testing::Test {
protected:
    // Runs `body` in a child and returns what its callbacks wrote.
    std::string Run(const std::function<int()>& body, ChildExit* exit)
    {
        if (pipe(g_pipe) != 0) {
            return "no pipe";
        }
        *exit = RunInChild([&] {
            close(g_pipe[0]);
            return body();
        });
        close(g_pipe[1]);
        std::string written;
        char c;
        while (read(g_pipe[0], &c, 1) == 1) {
            written.push_back(c);
        }
        close(g_pipe[0]);
        return written;
    }
};

int SetUpWith(TraceSignalHandle intFunc, TraceSignalHandle termFunc)
{
    if (TraceSignalInit() != TRACE_SUCCESS) {
        return 90;
    }
    const int32_t intOnly[] = {SIGINT};
    const int32_t termOnly[] = {SIGTERM};
    if (TraceSignalAddFunc(intOnly, 1, intFunc, &g_tagInt) != TRACE_SUCCESS ||
        TraceSignalAddFunc(termOnly, 1, termFunc, &g_tagTerm) != TRACE_SUCCESS) {
        return 91;
    }
    return TraceSignalRegister() == TRACE_SUCCESS ? 0 : 92;
}

TEST_F(TraceSignalTest, CallbacksRunOnceThenTheProcessDiesByTheSignal)
{
    struct Case {
        int signo;
        const char* written;
    };
    for (const Case& c : {Case{SIGINT, "i"}, Case{SIGTERM, "t"}}) {
        ChildExit exit{};
        std::string written = Run(
            [&] {
                int rc = SetUpWith(WriteTag, WriteTag);
                if (rc != 0) {
                    return rc;
                }
                raise(c.signo);
                return 0;  // not reached: the default action ends the process
            },
            &exit);
        EXPECT_TRUE(exit.bySignal) << c.signo;
        EXPECT_EQ(exit.code, c.signo);
        EXPECT_EQ(written, c.written);
    }
}

TEST_F(TraceSignalTest, SecondSignalDuringTheSaveIsNotSwallowed)
{
    // The previous SIGINT action ignores it, so only the SIGTERM that arrived during the save can end
    // the process; the SIGTERM callbacks do not run a second save.
    ChildExit exit{};
    std::string written = Run(
        [] {
            signal(SIGINT, SIG_IGN);
            int rc = SetUpWith(WriteTagAndRaiseTerm, WriteTag);
            if (rc != 0) {
                return rc;
            }
            raise(SIGINT);
            return 0;
        },
        &exit);
    EXPECT_TRUE(exit.bySignal);
    EXPECT_EQ(exit.code, SIGTERM);
    EXPECT_EQ(written, "i");
}

// A helper thread sends SIGTERM to the process once the SIGINT save has begun; the saving thread
// blocks both signals, so the helper's own thread takes it.
std::atomic<bool> g_saveBegun{false};

void StartTermSender()
{
    std::thread([] {
        while (!g_saveBegun.load(std::memory_order_acquire)) {
            usleep(1000);
        }
        kill(getpid(), SIGTERM);
    }).detach();
}

TraStatus SaveBrieflyAfterTag(const void* data)
{
    (void)WriteTag(data);
    g_saveBegun.store(true, std::memory_order_release);
    usleep(300000);
    return TRACE_SUCCESS;
}

// A save that never ends, as one stuck on a blocked write.
TraStatus SaveForever(const void* data)
{
    (void)WriteTag(data);
    g_saveBegun.store(true, std::memory_order_release);
    for (;;) {
        sleep(1);
    }
}

TEST_F(TraceSignalTest, SecondSignalFromAnotherThreadEndsTheProcessAfterTheSave)
{
    struct Case {
        const char* name;
        TraceSignalHandle save;
    };
    for (const Case& c : {Case{"save ends", SaveBrieflyAfterTag}, Case{"save hangs", SaveForever}}) {
        ChildExit exit{};
        std::string written = Run(
            [&] {
                // Only the second signal can end the process: the previous SIGINT action ignores it,
                // and the watchdog tells a wait without end apart.
                alarm(20);
                signal(SIGINT, SIG_IGN);
                int rc = SetUpWith(c.save, WriteTag);
                if (rc != 0) {
                    return rc;
                }
                StartTermSender();
                raise(SIGINT);
                sleep(10);
                return 97;
            },
            &exit);
        EXPECT_TRUE(exit.bySignal) << c.name;
        EXPECT_EQ(exit.code, SIGTERM) << c.name;
        EXPECT_EQ(written, "i") << c.name;
    }
}

TEST_F(TraceSignalTest, IgnoredPreviousActionLetsTheProcessGoOnWithErrnoKept)
{
    ChildExit exit{};
    std::string written = Run(
        [] {
            signal(SIGINT, SIG_IGN);
            int rc = SetUpWith(WriteTag, WriteTag);
            if (rc != 0) {
                return rc;
            }
            errno = 1234;
            raise(SIGINT);
            if (errno != 1234) {
                return 93;
            }
            raise(SIGINT);  // straight to the ignore action now
            return TraceGetSignal() == SIGINT ? 0 : 94;
        },
        &exit);
    EXPECT_FALSE(exit.bySignal);
    EXPECT_EQ(exit.code, 0);
    EXPECT_EQ(written, "i");
}

void PreviousHandler(int) {}
void LaterHandler(int) {}

TEST(TraceSignalSetup, UnregisterRestoresOnlyWhileOurHandlerIsInstalled)
{
    ChildExit exit = RunInChild([] {
        signal(SIGINT, PreviousHandler);
        signal(SIGTERM, PreviousHandler);
        if (TraceSignalInit() != TRACE_SUCCESS || TraceSignalRegister() != TRACE_SUCCESS) {
            return 90;
        }
        signal(SIGTERM, LaterHandler);
        velmarlog::ClearRecords();
        TraceSignalUnregister();
        struct sigaction intAct = {};
        struct sigaction termAct = {};
        sigaction(SIGINT, nullptr, &intAct);
        sigaction(SIGTERM, nullptr, &termAct);
        if (intAct.sa_handler != PreviousHandler) {
            return 91;
        }
        if (termAct.sa_handler != LaterHandler) {
            return 92;
        }
        if (vtrace_test::CountMessages(DLOG_WARN, "signo 15 handler was replaced") != 1) {
            return 93;
        }
        TraceSignalExit();
        return 0;
    });
    EXPECT_FALSE(exit.bySignal);
    EXPECT_EQ(exit.code, 0);
}

TEST_F(TraceSignalTest, AddingAfterRegisterOrForOtherSignalsAddsNothing)
{
    ChildExit exit{};
    std::string written = Run(
        [] {
            if (TraceSignalInit() != TRACE_SUCCESS) {
                return 90;
            }
            const int32_t kill9[] = {SIGKILL};
            if (TraceSignalAddFunc(kill9, 1, WriteTag, &g_tagInt) != TRACE_SUCCESS) {
                return 91;
            }
            if (TraceSignalRegister() != TRACE_SUCCESS) {
                return 92;
            }
            velmarlog::ClearRecords();
            if (TraceSignalAddFunc(kBoth, 2, WriteTag, &g_tagInt) != TRACE_SUCCESS) {
                return 93;
            }
            if (vtrace_test::CountMessages(DLOG_WARN, "signo 2 has already register to system.") != 1 ||
                vtrace_test::CountMessages(DLOG_WARN, "signo 15 has already register to system.") != 1) {
                return 94;
            }
            if (TraceSignalAddFunc(nullptr, 1, WriteTag, &g_tagInt) != TRACE_FAILURE) {
                return 95;
            }
            raise(SIGTERM);
            return 96;
        },
        &exit);
    EXPECT_TRUE(exit.bySignal);
    EXPECT_EQ(exit.code, SIGTERM);
    // No callback was added: none ran before the signal went on to its default action.
    EXPECT_EQ(written, "");
}

}  // namespace
