// The device trace client against a scripted device over the real communication layer: hello,
// long link and start message, event files, end messages from either side, quiet wind-down,
// re-links, the starts and stops that must not lose or leak a thread, and hostile event texts.

#include <gmock/gmock.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "trace_client_fixture.h"
#include "utrace/trace_client/trace_client.h"
#include "utrace/trace_client/trace_client_msg.h"
#include "utrace/trace_client/trace_thread.h"
#include "velmar_hal/hdc_control.h"
#include "oxacore_api.h"
#include "utils/trace_system.h"
#include "utrace/vtrace_api.h"
#include "velmarlog/log_control.h"
#include "zqos/zqos_control.h"

namespace trace_client_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using vtrace_test::CountMessages;

constexpr int32_t kDev = 3;

class ReceiveThread : public TraceClientTest {};

// Waits up to 5 s for a forked child, then kills it; true when it ended by itself.
bool WaitForChild(pid_t child, int* status)
{
    // 500 polls of 10 ms make the 5 s. With WNOHANG waitpid returns 0 while the child still runs,
    // so the loop goes on until it returns the child's own id.
    for (int i = 0; i < 500; ++i) {
        if (waitpid(child, status, WNOHANG) == child) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The blocking wait behind the kill reaps the child, so no zombie stays. The status then
    // reports a signal, and a WIFEXITED check on it fails as well.
    kill(child, SIGKILL);
    (void)waitpid(child, status, 0);
    return false;
}

// A device that ignores the end message and streams, `send` every 20 ms, from a thread of its own
// until it is told to stop or `lasting` has passed.
class StreamingDevice {
public:
    StreamingDevice(std::function<void()> send, std::chrono::seconds lasting)
        : thread_([this, send, lasting] {
              const auto until = std::chrono::steady_clock::now() + lasting;
              while (streaming_.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < until) {
                  send();
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
              // At the time limit the thread clears the flag itself. A later Stop then returns
              // false, which is how a test learns that the unload sat through the whole stream.
              streaming_.store(false, std::memory_order_release);
          })
    {
    }
    ~StreamingDevice() { Stop(); }
    StreamingDevice(const StreamingDevice&) = delete;
    StreamingDevice& operator=(const StreamingDevice&) = delete;

    // Ends the stream; true when it was still going.
    bool Stop()
    {
        // The exchange hands back the old value, so the answer and the order to stop are one step.
        // A second call, such as the destructor's, returns false and finds nothing to join.
        const bool was = streaming_.exchange(false, std::memory_order_acq_rel);
        if (thread_.joinable()) {
            thread_.join();
        }
        return was;
    }

private:
    // Declared before thread_ because members are initialised in this order: the thread reads the
    // flag as soon as it starts.
    std::atomic<bool> streaming_{true};
    std::thread thread_;
};

TEST_F(ReceiveThread, EventsInSeveralPiecesGoIntoOneFileUntilTheLastPiece)
{
    ASSERT_EQ(VtraceReportStart(kDev), 0);
    ASSERT_TRUE(WaitForLinks(kDev, 1));
    EXPECT_EQ(Hellos(kDev), 1U);
    EXPECT_THAT(StartTimeouts(kDev), ElementsAre(0)) << "the first link carries the flush timeout";
    // The fourth argument places a piece in its event: 0 opens it, 1 continues it, 3 closes it,
    // and 2 is a whole event in one piece. So 0, 1, 3 give one file and the 2 behind them a
    // second.
    DeviceSends(kDev, EventMsg("oom", "20260101", 77, 0, "one,"));
    DeviceSends(kDev, EventMsg("oom", "20260101", 77, 1, "two,"));
    DeviceSends(kDev, EventMsg("oom", "20260101", 77, 3, "three"));
    DeviceSends(kDev, EventMsg("hang", "20260102", 78, 2, "four"));
    // The end message is queued behind the events on the same link, so once the exit is logged the
    // files are complete and can be read without polling.
    DeviceSends(kDev, EndMsg());
    ASSERT_TRUE(WaitForExits(kDev, 1));
    EXPECT_EQ(CountMessages(DLOG_INFO, "recv end msg, devId=3."), 1);

    auto files = EventFiles();
    ASSERT_THAT(files, SizeIs(2));
    std::vector<std::string> contents;
    for (const auto& file : files) {
        contents.push_back(file.second);
        EXPECT_THAT(file.first, ::testing::StartsWith("/vtrace/"));
    }
    EXPECT_THAT(contents, ::testing::UnorderedElementsAre("one,two,three", "four"));
    bool named = false;
    for (const auto& file : files) {
        named = named || file.first.find("/oom_77_20260101.txt") != std::string::npos;
    }
    EXPECT_TRUE(named) << "the file is named after the message that opened it";
}

TEST_F(ReceiveThread, AStopSendsTheEndMessageAndThreeQuietReceivesEndTheLoop)
{
    // If the device answered the end message, the thread could be gone before its stopping state
    // is looked at below.
    EndOnStop(false);
    ASSERT_EQ(VtraceReportStart(kDev), 0);
    ASSERT_TRUE(WaitForLinks(kDev, 1));
    VtraceReportStop(kDev);
    EXPECT_EQ(Ends(kDev), 1U);
    EXPECT_EQ(VtraceThreadGetStatus(kDev), TRACE_THREAD_STOPPING);
    ASSERT_TRUE(WaitForExits(kDev, 1)) << "a stopping thread that hears nothing winds down";
    // The thread has exited by now but has not been joined; this stop must still find nothing to
    // send to.
    VtraceReportStop(kDev);
    EXPECT_EQ(Ends(kDev), 1U) << "a stopping thread is sent no second end";
}

TEST_F(ReceiveThread, AStopDoesNotCutAStreamingDeviceButUnloadReadsItOnlyBriefly)
{
    // Real time: the device ignores the end message and streams one endless event every 20 ms for
    // up to 8 s, far beyond three receive waits (about 1 s).
    EndOnStop(false);
    ASSERT_EQ(VtraceReportStart(kDev), 0);
    ASSERT_TRUE(WaitForLinks(kDev, 1));
    StreamingDevice device([this] { DeviceSends(kDev, EventMsg("stream", "20260108", 4, 0, "x")); },
                           std::chrono::seconds(8));
    VtraceReportStop(kDev);
    // 1500 ms is longer than three quiet waits of about 333 ms, so a thread that ended on the stop
    // alone would have logged its exit by now. Events 20 ms apart keep the receives from being
    // quiet.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(CountMessages(DLOG_INFO, "vtrace recv thread exited, devId=3."), 0) << "a stop cut the stream";
    VtraceClientExit();
    // True means the stream was still running when the unload returned, so the unload did not
    // outlast the 8 s.
    EXPECT_TRUE(device.Stop()) << "unload waited for the stream to end";
    EXPECT_EQ(CountMessages(DLOG_INFO, "device still sending at unload, stop reading it, devId=3."), 1);
    auto files = EventFiles();
    ASSERT_THAT(files, SizeIs(1));
    // About 1500 ms of one-byte events every 20 ms comes to some 75 bytes; 50 leaves slack for a
    // slow machine.
    EXPECT_GT(files.begin()->second.size(), 50U) << "what came before the unload was written";
    ASSERT_EQ(VtraceClientInit(), 0);
}

class EndlessHello : public TraceClientTest, public ::testing::WithParamInterface<bool> {};

TEST_P(EndlessHello, UnloadEndsAHelloTheDeviceKeepsAnsweringWithoutItsEnd)
{
    // Real time: the device answers the hello with "x" and empty replies, 2 ms apart, for up to
    // 8 s and never with the end marker; the request alone gives up only after its poll (10 s).
    const bool stopFirst = GetParam();
    // With sleeps in real time the hello's own poll lasts its 10 s, longer than the 8 s of
    // talking, so an early end has to come from the unload.
    zqos_standin::SetInstantSleep(false);
    AnswerHello(false);
    ASSERT_EQ(VtraceReportStart(kDev), 0);
    HDC_SESSION hello = WaitForHello(kDev);
    ASSERT_NE(hello, nullptr);
    std::atomic<bool> talking{true};
    std::thread device([hello, &talking] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
        while (talking.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < until) {
            (void)DeviceReplies(hello, devcomm_test::Bytes{'x'});
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            (void)DeviceReplies(hello, devcomm_test::Bytes{});
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Cleared here when the 8 s run out, so the check after the unload fails if the unload
        // waited that long.
        talking.store(false, std::memory_order_release);
    });
    if (stopFirst) {
        // A stop during the hello comes before there is a long link; the unload behind it must
        // still cut the hello short.
        VtraceReportStop(kDev);
    }
    VtraceClientExit();
    EXPECT_TRUE(talking.load(std::memory_order_acquire)) << "unload waited for the device to stop talking";
    talking.store(false, std::memory_order_release);
    device.join();
    EXPECT_EQ(CountMessages(DLOG_WARN, "send hello failed, devId=3."), 1);
    EXPECT_THAT(StartTimeouts(kDev), IsEmpty()) << "a hello cut short opens no long link";
    ASSERT_EQ(VtraceClientInit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Unload, EndlessHello, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "AfterAStop" : "Alone");
                         });

TEST_F(ReceiveThread, StartStopStartJoinsTheFirstThreadAndMakesANewOne)
{
    ASSERT_EQ(VtraceReportStart(kDev), 0);
    ASSERT_TRUE(WaitForLinks(kDev, 1));
    VtraceReportStop(kDev);
    ASSERT_EQ(VtraceReportStart(kDev), 0);
    // Read without polling on purpose: the exit record has to be there when the second start
    // returns, which shows that the start joined the old thread first.
    EXPECT_EQ(CountMessages(DLOG_INFO, "vtrace recv thread exited, devId=3."), 1) << "joined before the new start";
    // Start messages are counted over the whole test, so 2 means the first link and one new one.
    ASSERT_TRUE(WaitForLinks(kDev, 2));
    EXPECT_EQ(Hellos(kDev), 2U);
}

TEST_F(ReceiveThread, ARestartOfOneDeviceHoldsUpNoStartOrStopOfAnother)
{
    // Real time: the stopped device stays quiet, so its thread winds down only after three receive
    // waits of a third of the flush timeout plus one second (about 1 s), which the restart joins.
    EndOnStop(false);
    ASSERT_EQ(VtraceReportStart(20), 0);
    ASSERT_TRUE(WaitForLinks(20, 1));
    VtraceReportStop(20);
    std::atomic<bool> restarted{false};
    std::thread restart([&restarted] {
        EXPECT_EQ(VtraceReportStart(20), 0);
        restarted.store(true, std::memory_order_release);
    });
    // Long enough for the restart to reach its join, and far shorter than the wind-down of about 1
    // s that the join waits for.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(VtraceReportStart(21), 0);
    VtraceReportStop(21);
    // Still false after both calls for device 21 have returned, so they ran while the restart of
    // device 20 was waiting.
    EXPECT_FALSE(restarted.load(std::memory_order_acquire)) << "device 21 waited for the restart of device 20";
    EXPECT_EQ(Ends(21), 1U);
    // Joined before the links are counted; the thread also writes to a local of this test, which
    // must outlive it.
    restart.join();
    EXPECT_TRUE(WaitForLinks(20, 2));
}

TEST_F(ReceiveThread, AChildForkedWhileAnotherThreadRestartsADeviceCanUnload)
{
    // Real time, as above: the restart holds device 20's lock for about 1 s while it joins.
    EndOnStop(false);
    ASSERT_EQ(VtraceReportStart(20), 0);
    ASSERT_TRUE(WaitForLinks(20, 1));
    VtraceReportStop(20);
    std::thread restart([] { EXPECT_EQ(VtraceReportStart(20), 0); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // fork copies just the calling thread. A mutex that the restart thread holds at this moment is
    // copied as locked, and no thread in the child would ever unlock it.
    const pid_t child = fork();
    if (child == 0) {
        VtraceClientExit();
        // _exit skips the exit handlers and static destructors copied from the parent, so the
        // child ends with this result and does not run on into the test framework.
        _exit(VtraceThreadCheckExist(20) ? 1 : 0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    const bool ended = WaitForChild(child, &status);
    // The parent's restart is finished before the results are checked, whether or not the child
    // had to be killed.
    restart.join();
    EXPECT_TRUE(ended) << "the child's unload waited for a lock of the parent's restart";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(ReceiveThread, AForkedChildsStopSendsNothingAndItsParentsCollectionGoesOn)
{
    constexpr int32_t kParentDev = 5;
    ASSERT_EQ(VtraceReportStart(kParentDev), 0);
    ASSERT_TRUE(WaitForLinks(kParentDev, 1));
    const pid_t child = fork();
    if (child == 0) {
        // The device seen from the child is the child's copy: it notes whatever the child sends.
        VtraceReportStop(kParentDev);
        // In the child the three queries must agree that the device has no thread: not running, no
        // single task, and a thread id of 0.
        const bool absent = VtraceThreadGetStatus(kParentDev) == TRACE_THREAD_NOT_RUNNING &&
                            !VtraceThreadSingleTask(kParentDev) && VtraceThreadGetTid(kParentDev) == 0;
        // Exit code 0 needs both: no end message noted by the child's copy of the device, and no
        // thread seen there.
        _exit(Ends(kParentDev) == 0 && absent ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    EXPECT_TRUE(WaitForChild(child, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child stopped its parent's device";
    EXPECT_EQ(Ends(kParentDev), 0U);
    EXPECT_EQ(VtraceThreadGetStatus(kParentDev), TRACE_THREAD_RUNNING);
    // A whole event sent after the child has ended shows that the parent's link and thread still
    // work, beyond what the status alone says.
    DeviceSends(kParentDev, EventMsg("parent", "20260110", 8, 2, "still collected"));
    DeviceSends(kParentDev, EndMsg());
    ASSERT_TRUE(WaitForExits(kParentDev, 1));
    auto files = EventFiles();
    ASSERT_THAT(files, SizeIs(1));
    EXPECT_EQ(files.begin()->second, "still collected");
}

TEST_F(ReceiveThread, UnloadBehindARestartOfAStreamingDeviceReturnsWithinItsDrain)
{
    // Real time: the device ignores the end message and streams an endless event every 20 ms for
    // up to 10 s, so the restart on another thread holds the device's lock while it joins the
    // stopped thread; the unload's drain is three receive waits (about 1 s).
    EndOnStop(false);
    ASSERT_EQ(VtraceReportStart(kDev), 0);
    ASSERT_TRUE(WaitForLinks(kDev, 1));
    StreamingDevice device([this] { DeviceSends(kDev, EventMsg("stream", "20260111", 4, 0, "x")); },
                           std::chrono::seconds(10));
    VtraceReportStop(kDev);
    std::atomic<bool> restarted{false};
    // A plain variable is enough, since it is read only after the restarter has been joined.
    TraStatus restart = 0;
    std::thread restarter([&restarted, &restart] {
        restart = VtraceReportStart(kDev);
        restarted.store(true, std::memory_order_release);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // After 300 ms the restart must still be waiting; otherwise the unload below would not meet a
    // held lock and the test would prove nothing.
    EXPECT_FALSE(restarted.load(std::memory_order_acquire)) << "the restart did not wait for the stopped thread";
    const auto begin = std::chrono::steady_clock::now();
    VtraceClientExit();
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
    EXPECT_TRUE(device.Stop()) << "unload waited for the stream to end";
    restarter.join();
    // The bound lies between the drain of about 1 s and the stream's 10 s, so a slow machine
    // passes and an unload that waits for the stream does not.
    EXPECT_LT(took, 6000) << "ms the unload took";
    // The restart gets past its join only after the unload has begun and must then refuse. The
    // single hello checked next confirms that no second thread spoke to the device.
    EXPECT_EQ(restart, -1) << "a thread was made after the unload had begun";
    EXPECT_EQ(Hellos(kDev), 1U);
    EXPECT_EQ(CountMessages(DLOG_INFO, "device still sending at unload, stop reading it, devId=3."), 1);
    ASSERT_EQ(VtraceClientInit(), 0);
}

TEST_F(ReceiveThread, TheThreadIsJoinableWithTheCreatorsSchedulingAndItsOwnStack)
{
    ASSERT_EQ(VtraceReportStart(kDev), 0);
    const zqThreadAttr attr = zqos_standin::LastThreadAttr();
    // Restarts and the unload join this thread, which a detached thread would not allow.
    EXPECT_EQ(attr.detachFlag, 0);
    // With both flags at 0 the priority and policy fields ask for nothing, and the thread runs
    // with its creator's scheduling.
    EXPECT_EQ(attr.priorityFlag, 0);
    EXPECT_EQ(attr.priority, 0);
    EXPECT_EQ(attr.policyFlag, 0);
    EXPECT_EQ(attr.policy, 0);
    EXPECT_EQ(attr.stackFlag, 1);
    EXPECT_EQ(attr.stackSize, 128U * 1024U);
}

TEST_F(ReceiveThread, ASecondStartOfARunningDeviceMakesNothing)
{
    ASSERT_EQ(VtraceReportStart(kDev), 0);
    ASSERT_EQ(VtraceReportStart(kDev), 0);
    // Waiting for the link means the first hello has gone through, so a count of 1 afterwards is
    // not merely an early look.
    ASSERT_TRUE(WaitForLinks(kDev, 1));
    EXPECT_EQ(CountMessages(DLOG_INFO, "thread has been started, devId=3."), 1);
    EXPECT_EQ(Hellos(kDev), 1U);
}

TEST_F(ReceiveThread, DeviceIdsOutsideTheTableAreRefusedAndTheHostZcpuGetsNoThread)
{
    // 1024 and -1 lie just outside the two ends of the table and give -2. Device 64 lies inside
    // it: the start reports success, yet no thread is made and no hello is sent.
    EXPECT_EQ(VtraceReportStart(1024), -2);
    EXPECT_EQ(VtraceReportStart(-1), -2);
    EXPECT_EQ(VtraceReportStart(64), 0);
    EXPECT_FALSE(VtraceThreadCheckExist(64));
    EXPECT_EQ(Hellos(64), 0U);
}

// A reply that passes has type 1, magic 0xC327, version 1 and 48 bytes. Each case changes one of
// these four, so a failure points at the check that let it through.
struct HelloCase {
    const char* name;
    uint8_t msgType;
    uint16_t magic;
    uint16_t version;
    // How much of the reply is sent, counted from its first byte; 0 sends an empty message.
    size_t bytes;
};

class HelloReplies : public TraceClientTest, public ::testing::WithParamInterface<HelloCase> {};

TEST_P(HelloReplies, AFailedHelloEndsTheThreadWithoutALinkAndTheNextStartTriesAgain)
{
    const HelloCase& c = GetParam();
    TraceHelloMsg hello = {};
    hello.msgType = c.msgType;
    hello.magic = c.magic;
    hello.version = c.version;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&hello);
    SetHelloReply(devcomm_test::Bytes(bytes, bytes + c.bytes));
    ASSERT_EQ(VtraceReportStart(kDev), 0);
    // Polls for up to 10 s, then asks for exactly one record, so a thread that said hello twice by
    // itself would fail here.
    ASSERT_TRUE([&] {
        for (int i = 0; i < 1000 && CountMessages(DLOG_WARN, "send hello failed, devId=3.") == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return CountMessages(DLOG_WARN, "send hello failed, devId=3.") == 1;
    }());
    EXPECT_THAT(StartTimeouts(kDev), IsEmpty());
    // The warning is logged while the thread is still running. Starting again before it has really
    // ended could find it alive and make nothing.
    for (int i = 0; i < 1000 && VtraceThreadSingleTask(kDev); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The thread ended by itself: a start replaces it instead of reporting it running.
    ASSERT_EQ(VtraceReportStart(kDev), 0);
    EXPECT_EQ(CountMessages(DLOG_INFO, "thread has been started, devId=3."), 0);
    for (int i = 0; i < 1000 && Hellos(kDev) < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(Hellos(kDev), 2U);
}

INSTANTIATE_TEST_SUITE_P(Replies, HelloReplies,
                         ::testing::Values(HelloCase{"VersionTwo", 1, 0xC327, 2, 48},
                                           HelloCase{"WrongMagic", 1, 0xC328, 1, 48},
                                           HelloCase{"WrongType", 2, 0xC327, 1, 48}, HelloCase{"Empty", 1, 0xC327, 1, 0}),
                         [](const ::testing::TestParamInfo<HelloCase>& info) { return std::string(info.param.name); });

TEST_F(ReceiveThread, ABrokenLinkIsOpenedAgainWithTheLongerTimeout)
{
    ASSERT_EQ(VtraceReportStart(kDev), 0);
    ASSERT_TRUE(WaitForLinks(kDev, 1));
    // The device closes the link without an end message, so the thread has to treat it as broken
    // and connect again instead of exiting.
    DeviceCloses(kDev);
    ASSERT_TRUE(WaitForLinks(kDev, 2));
    // The start message of the first link carries 0 and that of the reopened one 1000.
    EXPECT_THAT(StartTimeouts(kDev), ElementsAre(0, 1000));
    // DeviceSends picks the newest link, so this event travels over the reopened one.
    DeviceSends(kDev, EventMsg("relink", "20260103", 5, 2, "after"));
    DeviceSends(kDev, EndMsg());
    ASSERT_TRUE(WaitForExits(kDev, 1));
    auto files = EventFiles();
    ASSERT_THAT(files, SizeIs(1));
    EXPECT_EQ(files.begin()->second, "after");
}

TEST_F(ReceiveThread, HostileEventTextsNameNothingAndALongerLengthIsCutToWhatArrived)
{
    ASSERT_EQ(VtraceReportStart(kDev), 0);
    ASSERT_TRUE(WaitForLinks(kDev, 1));
    // Each of these would change the path if it were used as a name: an empty part, the directory
    // itself, its parent, or a step into another directory.
    for (const char* name : {"", ".", "..", "a/b", "../x"}) {
        DeviceSends(kDev, EventMsg(name, "20260104", 9, 2, "dropped"));
    }
    // The time text becomes part of the file name too, so it has to pass the same kind of check as
    // the event name.
    DeviceSends(kDev, EventMsg("fine", "../t", 9, 2, "dropped"));
    // A name of all 32 bytes without a terminator, and a length beyond the data that came.
    DeviceSends(kDev, EventMsg(std::string(32, 'n'), "20260104", 9, 2, "kept", 100000));
    DeviceSends(kDev, EndMsg());
    ASSERT_TRUE(WaitForExits(kDev, 1));
    auto files = EventFiles();
    ASSERT_THAT(files, SizeIs(1));
    // The name field is full, so reading it must stop at 32 bytes by count. The rest of the file
    // name is the device pid 9 and the time text.
    EXPECT_NE(files.begin()->first.find("/" + std::string(32, 'n') + "_9_20260104.txt"), std::string::npos);
    EXPECT_EQ(files.begin()->second, "kept");
    EXPECT_EQ(CountMessages(DLOG_WARN, "event data length 100000 is more than the 4 bytes that arrived, cut to them."), 1);
    // Dropped messages made no directory either.
    ASSERT_THAT(EventDirs(), SizeIs(1));
    // rfind with position 0 can match only at the start, so a result of 0 means the directory name
    // begins with the event name.
    EXPECT_EQ(EventDirs()[0].rfind(std::string(32, 'n') + "_event_", 0), 0U);
    // Nothing was made beside the root.
    EXPECT_EQ(access((Root() + "/../x").c_str(), F_OK), -1);
    EXPECT_EQ(access((Root() + "/../escaped").c_str(), F_OK), -1);
}

struct HeldCase {
    const char* name;
    int32_t open;     // devices whose event is still being written meanwhile
    int32_t singles;  // devices that send a whole event each meanwhile
};

class HeldEventDirs : public TraceClientTest, public ::testing::WithParamInterface<HeldCase> {
protected:
    static std::string Ev(int32_t dev) { return "ev" + std::to_string(dev); }
    // Whether the event file of event `event` holds `content`.
    bool HasFile(const std::string& event, const std::string& content) const
    {
        // The slash before and the underscore after keep ev1 from matching the files of ev10 and
        // ev11.
        const std::string name = "/" + event + "_";
        for (const auto& file : EventFiles()) {
            if (file.first.find(name) != std::string::npos && file.second == content) {
                return true;
            }
        }
        return false;
    }
    bool WaitForFile(const std::string& event, const std::string& content) const
    {
        for (int i = 0; i < 1000 && !HasFile(event, content); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return HasFile(event, content);
    }
};

TEST_P(HeldEventDirs, AnEventStillBeingWrittenKeepsItsDirectoryAndTheOldestFinishedOneGoes)
{
    const HeldCase& c = GetParam();
    const int32_t devices = c.open + c.singles;
    for (int32_t dev = 1; dev <= devices; ++dev) {
        ASSERT_EQ(VtraceReportStart(dev), 0);
        ASSERT_TRUE(WaitForLinks(dev, 1));
    }
    for (int32_t dev = 1; dev <= c.open; ++dev) {
        DeviceSends(dev, EventMsg(Ev(dev), "20260106", dev, 0, "first,"));
        // Each device has its own receive thread, so waiting for the file before the next device
        // sends is what fixes the age order of the directories.
        ASSERT_TRUE(WaitForFile(Ev(dev), "first,"));
    }
    for (int32_t dev = c.open + 1; dev <= devices; ++dev) {
        DeviceSends(dev, EventMsg(Ev(dev), "20260106", dev, 2, "single"));
        ASSERT_TRUE(WaitForFile(Ev(dev), "single"));
    }
    for (int32_t dev = 1; dev <= c.open; ++dev) {
        DeviceSends(dev, EventMsg(Ev(dev), "20260106", dev, 3, "last"));
        EXPECT_TRUE(WaitForFile(Ev(dev), "first,last")) << "the event of device " << dev << " lost its file";
    }
    // The ten newest directories stay, and those still being written beyond them.
    const size_t kept = static_cast<size_t>(std::max(c.open, 10));
    EXPECT_THAT(EventDirs(), SizeIs(std::min(kept, static_cast<size_t>(devices))));
    // Eviction passes over the open events and takes the oldest finished ones. With two open and
    // ten finished, 12 - 10 = 2 go, which are those of devices 3 and 4.
    const int32_t evicted = devices - static_cast<int32_t>(kept);
    for (int32_t dev = c.open + 1; dev <= c.open + evicted; ++dev) {
        EXPECT_FALSE(HasFile(Ev(dev), "single")) << "device " << dev << " had the oldest finished event";
    }
    // Finished, they are evicted like any other: ten more events leave only those ten, and the
    // directories that had to leave the ring while every kept one was held.
    for (int i = 0; i < 10; ++i) {
        // One device sends all ten over one link, so they are handled in order and the file of
        // more9 means the other nine are done.
        DeviceSends(devices, EventMsg("more" + std::to_string(i), "20260107", devices, 2, "more"));
    }
    ASSERT_TRUE(WaitForFile("more9", "more")) << "the last of the ten more events";
    // Eleven open events are one too many for ten places, so 1 directory left the ring while still
    // held and is not evicted later: 11 remain, among them that of device 1. In the other two
    // cases the result is 0 and 10 remain.
    const int32_t leftRing = std::max(c.open - 10, 0);
    EXPECT_THAT(EventDirs(), SizeIs(static_cast<size_t>(10 + leftRing)));
    for (int32_t dev = 1; dev <= c.open; ++dev) {
        EXPECT_EQ(HasFile(Ev(dev), "first,last"), dev <= leftRing) << "device " << dev;
    }
}

INSTANTIATE_TEST_SUITE_P(Ring, HeldEventDirs,
                         ::testing::Values(HeldCase{"OneOpenTenFinished", 1, 10}, HeldCase{"TwoOpenTenFinished", 2, 10},
                                           HeldCase{"ElevenOpen", 11, 0}),
                         [](const ::testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.name); });

class EventDirRemoval : public TraceClientTest {
protected:
    // Device kDev sends single-piece events "<prefix>0".."<prefix>N-1"; waits for the last file.
    void SendEvents(const std::string& prefix, int count)
    {
        for (int i = 0; i < count; ++i) {
            DeviceSends(kDev, EventMsg(prefix + std::to_string(i), "20260109", 6, 2, "data"));
        }
        // The events are written in the order sent, so the last file stands for all of them; count
        // has to be at least 1.
        const std::string last = "/" + prefix + std::to_string(count - 1) + "_6_20260109.txt";
        for (int i = 0; i < 1000; ++i) {
            for (const auto& file : EventFiles()) {
                if (file.first.find(last) != std::string::npos) {
                    return;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "no file " << last;
    }
    std::string DirOf(const std::string& event) const
    {
        for (const auto& file : EventFiles()) {
            if (file.first.find("/" + event + "_event_") != std::string::npos) {
                // Paths from EventFiles begin with a slash below the root. Cutting at the last
                // slash drops the file name and leaves the event's directory.
                return Root() + file.first.substr(0, file.first.rfind('/'));
            }
        }
        return "";
    }
};

TEST_F(EventDirRemoval, AnEvictedDirectoryGoesWithWhateverElseWasPutInIt)
{
    ASSERT_EQ(VtraceReportStart(kDev), 0);
    ASSERT_TRUE(WaitForLinks(kDev, 1));
    SendEvents("a", 1);
    const std::string first = DirOf("a0");
    ASSERT_FALSE(first.empty());
    // A directory that is not empty cannot be removed by a plain rmdir, so a nested directory with
    // a file in it shows that the eviction clears the whole tree.
    ASSERT_EQ(mkdir((first + "/extra").c_str(), 0700), 0);
    // The temporary stream closes at the end of the statement, so the note is on disk before the
    // next events arrive.
    std::ofstream(first + "/extra/note.txt") << "x";
    // Ten more directories make eleven, one above the ten that are kept, and a0 is the oldest.
    SendEvents("b", 10);
    EXPECT_EQ(access(first.c_str(), F_OK), -1) << "the oldest directory stayed";
    EXPECT_THAT(EventDirs(), SizeIs(10));
}

TEST_F(EventDirRemoval, ATreeRemovedUnderTheRecorderIsMadeAgain)
{
    ASSERT_EQ(VtraceReportStart(kDev), 0);
    ASSERT_TRUE(WaitForLinks(kDev, 1));
    SendEvents("a", 1);
    // The count of removed entries must be above 0, or there was no tree to lose and the test
    // would show nothing.
    ASSERT_GT(std::filesystem::remove_all(Root() + "/vtrace"), 0U);
    SendEvents("b", 1);
    // The one file is that of b0; a0 went with the tree and is not brought back.
    EXPECT_THAT(EventFiles(), SizeIs(1));
}

// A file system that fills up under the event writer: zqWrite writes at most the room it is given.
class FillingDisk : public TraceClientTest {
protected:
    void TearDown() override
    {
        zqos_standin::ResetFileAnswers();
        TraceClientTest::TearDown();
    }
    // The receive loop is up and the next writes have `room` bytes in all.
    void StartWithRoom(uint64_t room)
    {
        ASSERT_EQ(VtraceReportStart(kDev), 0);
        ASSERT_TRUE(WaitForLinks(kDev, 1));
        // Done once the link is up, so the room and the count of writes begin with the events of
        // the test.
        zqos_standin::ResetFileAnswers();
        zqos_standin::SetWriteRoom(room);
    }
    // Waits until the writer has tried `count` writes, then gives it room again.
    static bool RoomAgainAfterWrites(unsigned long count)
    {
        for (int i = 0; i < 1000 && zqos_standin::WriteCalls() < count; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Taken before the reset, so that what is returned describes the writes made while the
        // room was short.
        const bool tried = zqos_standin::WriteCalls() >= count;
        zqos_standin::ResetFileAnswers();
        return tried;
    }
    // The content of the one event file of `event`, or "<none>" when it has none.
    std::string FileOf(const std::string& event) const
    {
        std::string content = "<none>";
        size_t found = 0;
        for (const auto& file : EventFiles()) {
            if (file.first.find("/" + event + "_7_20260112.txt") != std::string::npos) {
                content = file.second;
                ++found;
            }
        }
        // Two files for one event are reported as such; returning the content of either would hide
        // that the event was split.
        return found <= 1 ? content : "<several>";
    }
};

TEST_F(FillingDisk, AnEventCutShortKeepsItsWholePiecesAndOneThatLandsNothingLeavesNoFile)
{
    // 4096 bytes of room: the three pieces of "cut" (2000, 2000, 2008 bytes) fill it in the third,
    // and "none" finds none left.
    StartWithRoom(4096);
    const std::string first(2000, 'a');
    const std::string second(2000, 'b');
    DeviceSends(kDev, EventMsg("cut", "20260112", 7, 0, first));
    DeviceSends(kDev, EventMsg("cut", "20260112", 7, 1, second));
    // The first two pieces take 4000 of the 4096 bytes, so 96 of these 2008 can land. The file
    // must end at 4000 bytes again, without that fragment.
    DeviceSends(kDev, EventMsg("cut", "20260112", 7, 3, std::string(2008, 'c')));
    DeviceSends(kDev, EventMsg("none", "20260112", 7, 2, "nothing lands"));
    ASSERT_TRUE(RoomAgainAfterWrites(4));
    // Sent once room is back, to show that the two failures before it do not spoil a later event.
    DeviceSends(kDev, EventMsg("later", "20260112", 7, 2, "room again"));
    DeviceSends(kDev, EndMsg());
    ASSERT_TRUE(WaitForExits(kDev, 1));
    EXPECT_EQ(FileOf("cut"), first + second) << "the file ends on the last whole piece";
    EXPECT_EQ(FileOf("none"), "<none>") << "an event of which nothing landed left a file";
    EXPECT_EQ(FileOf("later"), "room again");
    EXPECT_EQ(CountMessages(DLOG_ERROR, "event not written whole"), 2) << "one record for each event";
    EXPECT_EQ(CountMessages(DLOG_ERROR, "devId=3, event name=cut, its file ends on its last whole piece"), 1);
    EXPECT_EQ(CountMessages(DLOG_ERROR, "devId=3, event name=none, its file is removed"), 1);
}

TEST_F(FillingDisk, ThePiecesAfterOneCutShortArePassedOverUpToTheEventsLast)
{
    // The second piece finds 500 bytes of room; the third would find room again, but the event has
    // lost its middle.
    StartWithRoom(2500);
    const std::string first(2000, 'a');
    DeviceSends(kDev, EventMsg("gap", "20260112", 7, 0, first));
    // 2500 - 2000 leaves 500 bytes, so this piece is cut and the file goes back to the 2000 bytes
    // of the first.
    DeviceSends(kDev, EventMsg("gap", "20260112", 7, 1, std::string(2000, 'b')));
    ASSERT_TRUE(RoomAgainAfterWrites(2));
    // There is room for this piece, but appending it would join text from both sides of a hole, so
    // it is dropped without a second error record.
    DeviceSends(kDev, EventMsg("gap", "20260112", 7, 0, "after the gap,"));
    // Flag 2 closes the event here as it would close a whole one; from then on pieces are written
    // again.
    DeviceSends(kDev, EventMsg("gap", "20260112", 7, 2, "its last piece"));
    DeviceSends(kDev, EventMsg("next", "20260112", 7, 2, "a whole event"));
    DeviceSends(kDev, EndMsg());
    ASSERT_TRUE(WaitForExits(kDev, 1));
    EXPECT_EQ(FileOf("gap"), first);
    EXPECT_EQ(FileOf("next"), "a whole event") << "the event after the lost one has a file of its own";
    EXPECT_EQ(CountMessages(DLOG_ERROR, "event not written whole"), 1);
    EXPECT_EQ(CountMessages(DLOG_ERROR, "devId=3, event name=gap, its file ends on its last whole piece"), 1);
}

TEST_F(FillingDisk, AFileThatAnEmptyPieceOfAnotherNameOpenedGoesWhenNothingLands)
{
    // The file carries the name of the empty piece that opened it, not of the piece that failed.
    StartWithRoom(0);
    // An empty piece opens the file and uses no room. The piece of another name then goes into
    // that same open file, so the removal has to follow the open file and not the failing
    // message's name.
    DeviceSends(kDev, EventMsg("opener", "20260112", 7, 0, ""));
    DeviceSends(kDev, EventMsg("other", "20260112", 7, 2, "nothing lands"));
    DeviceSends(kDev, EndMsg());
    ASSERT_TRUE(WaitForExits(kDev, 1));
    EXPECT_THAT(EventFiles(), IsEmpty());
    EXPECT_EQ(CountMessages(DLOG_ERROR, "devId=3, event name=other, its file is removed"), 1);
}

TEST_F(ReceiveThread, AnInvalidMessageIsLoggedAndTheLoopGoesOn)
{
    ASSERT_EQ(VtraceReportStart(kDev), 0);
    ASSERT_TRUE(WaitForLinks(kDev, 1));
    devcomm_test::Bytes shortEvent = EventMsg("x", "1", 1, 2, "");
    // An event without data is exactly its 116-byte header, so 115 bytes is the longest message
    // that is still too short.
    shortEvent.resize(115);
    DeviceSends(kDev, shortEvent);
    DeviceSends(kDev, EventMsg("ok", "20260105", 1, 2, "data"));
    DeviceSends(kDev, EndMsg());
    ASSERT_TRUE(WaitForExits(kDev, 1));
    EXPECT_EQ(CountMessages(DLOG_ERROR, "message is invalid, devId=3."), 1);
    EXPECT_THAT(EventFiles(), SizeIs(1));
}

TEST_F(ReceiveThread, UnloadSendsEveryEndMessageBeforeTheFirstJoin)
{
    // The devices stay quiet, so each thread ends only by its three quiet receives.
    EndOnStop(false);
    for (int32_t dev : {1, 2, 5}) {
        ASSERT_EQ(VtraceReportStart(dev), 0);
        ASSERT_TRUE(WaitForLinks(dev, 1));
    }
    // Sending every end first lets the quiet waits of the three threads overlap. Joining after
    // each send would add them up, about 1 s for each device.
    VtraceClientExit();
    size_t ends = 0;
    bool exitBeforeAllEnds = false;
    // The records are in the order they were logged, so an exit seen while fewer than three ends
    // have been counted means that a join came before the last send.
    for (const auto& record : velmarlog::Records()) {
        if (record.text.find("send [end] msg success.") != std::string::npos) {
            ++ends;
        } else if (record.text.find("vtrace recv thread exited") != std::string::npos && ends < 3) {
            exitBeforeAllEnds = true;
        }
    }
    EXPECT_EQ(ends, 3U);
    EXPECT_FALSE(exitBeforeAllEnds);
    for (int32_t dev : {1, 2, 5}) {
        EXPECT_EQ(Ends(dev), 1U);
    }
    // Exit again at unload: nothing is left to stop.
    ASSERT_EQ(VtraceClientInit(), 0);
}

TEST_F(ReceiveThread, StartsAndStopsFromSeveralThreadsLeaveOneThreadOrNone)
{
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([t] {
            for (int i = 0; i < 4; ++i) {
                // The sum spreads the stops unevenly over the callers: threads 0 and 3 stop on
                // their first and last turns, thread 1 on its third and thread 2 on its second,
                // which makes 6 stops among 10 starts.
                if ((t + i) % 3 == 0) {
                    VtraceReportStop(kDev);
                } else {
                    (void)VtraceReportStart(kDev);
                }
            }
        });
    }
    for (std::thread& caller : callers) {
        caller.join();
    }
    VtraceClientExit();
    EXPECT_FALSE(VtraceThreadCheckExist(kDev));
    // Neither a hello nor a long link may stay open, whichever start or stop came last.
    EXPECT_EQ(velmar_hal::LiveCount(velmar_hal::Live::Sessions), 0U);
    ASSERT_EQ(VtraceClientInit(), 0);
}

TEST(TraceClientPacket, ValueLengthsUpToTheInt32LimitAndTheZeroByteBehind)
{
    void* buf = nullptr;
    uint32_t len = 0;
    const char value[] = "abc";
    ASSERT_EQ(VtraceClientCreatePacket(7, value, 3, &buf, &len), 0);
    // 12 bytes of header and 3 of value; the zero byte behind the value is in the buffer but not
    // in this length.
    EXPECT_EQ(len, 15U);
    const TlvReqT* req = static_cast<const TlvReqT*>(buf);
    EXPECT_EQ(req->type, IDE_TRACE_REQ);
    EXPECT_EQ(req->dev_id, 7);
    EXPECT_EQ(req->len, 3);
    // Reads one byte more than req->len to see that zero byte.
    EXPECT_EQ(std::string(req->value, 4), std::string("abc\0", 4));
    TraceFree(buf);
    // 0x7FFFFFF3 + 12 is 0x7FFFFFFF, the largest int32, and the zero byte would go one beyond it,
    // so the length is refused.
    EXPECT_EQ(VtraceClientCreatePacket(7, value, 0x7FFFFFF3U, &buf, &len), -1);
    EXPECT_EQ(VtraceClientCreatePacket(7, nullptr, 3, &buf, &len), -1);
}

TEST(TraceClientMessages, EventAndEndMessagesAreRecognisedByLengthAndType)
{
    devcomm_test::Bytes event = EventMsg("e", "t", 1, 0, "");
    const char* data = reinterpret_cast<const char*>(event.data());
    // 116 bytes is a header with no data, the shortest message taken as an event.
    EXPECT_TRUE(VtraceClientIsEventMsg(data, 116));
    EXPECT_FALSE(VtraceClientIsEventMsg(data, 115));
    // The type is the first byte, so changing it turns the same buffer into an end message, for
    // which 32 bytes are enough.
    event[0] = TRACE_MSG_END;
    EXPECT_TRUE(VtraceClientIsEndMsg(data, 32));
    EXPECT_FALSE(VtraceClientIsEndMsg(data, 31));
    TraceHelloMsg hello = {};
    hello.msgType = 1;
    hello.magic = 0xC327;
    hello.version = 1;
    EXPECT_EQ(VtraceClientCheckHelloMsg(&hello, 48), 0);
    EXPECT_EQ(VtraceClientCheckHelloMsg(&hello, 47), -1);
}

}  // namespace
}  // namespace trace_client_test
