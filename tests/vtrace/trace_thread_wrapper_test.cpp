// Threads through the OS abstraction wrappers.
#include "utils/trace_system.h"

#include <gtest/gtest.h>

#include <pthread.h>

namespace {

struct ThreadProbe {
    // Linux limits a thread name to 15 characters plus the terminator.
    char name[16];
    int32_t nameRet;
};

void* NameAndRecord(void* arg)
{
    auto* probe = static_cast<ThreadProbe*>(arg);
    // This name has 21 characters. The wrapper is expected to succeed and keep the first 15,
    // "vtrace_receive_", where a plain pthread_setname_np would reject it.
    probe->nameRet = TraceSetThreadName("vtrace_receive_thread");
    pthread_getname_np(pthread_self(), probe->name, sizeof(probe->name));
    return nullptr;
}

TEST(TraceThreads, JoinableThreadWithStackSizeRunsAndKeepsAShortName)
{
    ThreadProbe probe = {};
    zqThread thread;
    const zqUserBlock_t block = {NameAndRecord, &probe};
    zqThreadAttr attr = {};
    attr.stackFlag = 1;
    attr.stackSize = 128 * 1024;
    ASSERT_EQ(TraceCreateTaskWithThreadAttr(&thread, &block, &attr), ZQ_SUCCESS);
    // The thread writes into `probe` on this stack, so it must have ended before the fields are
    // read.
    ASSERT_EQ(TraceJoinTask(&thread), ZQ_SUCCESS);
    EXPECT_EQ(probe.nameRet, ZQ_SUCCESS);
    EXPECT_STREQ(probe.name, "vtrace_receive_");
    const zqUserBlock_t noFunc = {nullptr, nullptr};
    EXPECT_EQ(TraceCreateTaskWithThreadAttr(&thread, &noFunc, &attr), ZQ_INVALID_PARAM);
    EXPECT_EQ(zqSleep(1), ZQ_SUCCESS);
}

TEST(TraceThreads, AStackSizeAppliesOnlyWithItsFlag)
{
    ThreadProbe probe = {};
    zqThread thread;
    const zqUserBlock_t block = {NameAndRecord, &probe};
    zqThreadAttr attr = {};
    attr.stackSize = 1;  // far below any stack the system accepts
    ASSERT_EQ(TraceCreateTaskWithThreadAttr(&thread, &block, &attr), ZQ_SUCCESS);
    ASSERT_EQ(TraceJoinTask(&thread), ZQ_SUCCESS);
    // The same size of 1 was ignored while the flag was 0. With the flag set it reaches thread
    // creation, which fails, so there is no thread to join.
    attr.stackFlag = 1;
    EXPECT_EQ(TraceCreateTaskWithThreadAttr(&thread, &block, &attr), ZQ_ERROR);
}

}  // namespace
