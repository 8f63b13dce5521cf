// The process-wide list of sessions whose message was given up, against a fork while another
// thread works on it: the child finds the list free to use.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "hdc_given_up.h"

namespace {

// Waits up to 5 s for a forked child, then kills it; its exit status, or -1 when it hung.
int ChildStatus(pid_t child)
{
    int status = 0;
    for (int i = 0; i < 500; ++i) {
        if (waitpid(child, &status, WNOHANG) == child) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(child, SIGKILL);
    (void)waitpid(child, &status, 0);
    return -1;
}

TEST(GivenUpSessions, AChildForkedWhileAnotherThreadNotesOneFindsTheListFree)
{
    std::atomic<bool> running{true};
    int noted = 0;
    std::thread noter([&running, &noted] {
        while (running.load(std::memory_order_acquire)) {
            Oxa::HdcGiveUpRest(&noted);
            Oxa::HdcForgetGivenUp(&noted);
        }
    });
    int status = 0;
    for (int i = 0; i < 50 && status == 0; ++i) {
        const pid_t child = fork();
        if (child == 0) {
            int own = 0;
            Oxa::HdcGiveUpRest(&own);
            _exit(Oxa::HdcRestGivenUp(&own) ? 0 : 1);
        }
        status = child > 0 ? ChildStatus(child) : 2;
    }
    running.store(false, std::memory_order_release);
    noter.join();
    EXPECT_NE(status, -1) << "a child found the list held for good";
    EXPECT_NE(status, 1) << "a child lost the session it noted";
    EXPECT_NE(status, 2) << "fork failed";
}

}  // namespace
