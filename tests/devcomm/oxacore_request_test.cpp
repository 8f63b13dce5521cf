/*
 * Tests one-shot requests, which connect, send one message and, if a result is wanted, read
 * replies until the end message, an error, the poll's time limit or a stop flag ends them. Answer
 * scripts a device that replies at once and in order, while StreamingDevice and DelayedStop act
 * from threads of their own to race the host's poll. The tests judge a request by its code, the
 * bytes left in result_, the recorded pauses and the driver calls made. Code 10 stands for several
 * outcomes, so tests expecting it often need a second check to tell which one happened.
 */
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "devcomm_fixture.h"
#include "hdc_comm_opt.h"
#include "oxa_msg_proto_header.h"
#include "oxacore_api.h"
#include "oxacore_api_request.h"

namespace {

using devcomm_test::CtrlMsg;
using devcomm_test::DataMsg;
using devcomm_test::PayloadOf;
using devcomm_test::PeerMsg;
using velmar_hal::HdcCall;

const std::string END_MSG = Oxa::HDC_END_MSG;

class OneShotTest : public DevcommTest {
protected:
    // The device answers the request with these replies, in order.
    void Answer(const std::vector<PeerMsg>& replies)
    {
        // The replies are captured by value because the handler runs later, when the caller's
        // temporary list is gone.
        OnMessage([replies](HDC_SESSION session, const PeerMsg&) {
            for (const PeerMsg& reply : replies) {
                Send(session, reply);
            }
        });
    }

    // Sixteen bytes, the size passed with the requests; the dots reveal which bytes were not
    // written.
    std::vector<char> result_ = std::vector<char>(16, '.');
};

TEST_F(OneShotTest, RequestTravelsAsOneDataMessageOfItsClass)
{
    Answer({DataMsg(END_MSG)});
    TlvRequest request(IDE_TRACE_REQ, 2, "hello");
    EXPECT_EQ(OxaSendMsgAndGetResultByType(HDC_SERVICE_TYPE_BBOX, request.req(), result_.data(), 16), 0);
    std::vector<PeerMsg> got = AllReceived();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(std::string(got[0].payload.begin(), got[0].payload.end()), "hello");
    EXPECT_EQ(got[0].reqType, IDE_TRACE_REQ);
    EXPECT_EQ(got[0].status, 6);
    EXPECT_EQ(got[0].devId, 0);
    std::vector<velmar_hal::CallRecord> log = velmar_hal::CallLog();
    bool connectedToTwo = false;
    for (const velmar_hal::CallRecord& call : log) {
        // The request names device 2, yet the message's own devId is 0, so the target device is
        // visible only in the arguments of the connect call.
        if (call.call == HdcCall::SessionConnect && call.args.size() >= 2 && call.args[1] == 2) {
            connectedToTwo = true;
        }
    }
    EXPECT_TRUE(connectedToTwo);
}

TEST_F(OneShotTest, LaterRepliesOverwriteFromTheStartUntilTheEndMessage)
{
    Answer({DataMsg("abc"), DataMsg(""), DataMsg("de"), DataMsg(END_MSG + "trailing")});
    TlvRequest request(IDE_TRACE_REQ, 0, "x");
    EXPECT_EQ(OxaSendMsgAndGetResultByType(HDC_SERVICE_TYPE_BBOX, request.req(), result_.data(), 16), 0);
    // "abc" gives "abc.", the empty reply changes nothing, and "de" overwrites the first two bytes
    // to give "dec.". The last reply counts as the end message despite its trailing text and is
    // not copied.
    EXPECT_EQ(std::string(result_.data(), 4), "dec.");
    EXPECT_EQ(zqos_standin::Sleeps(), std::vector<uint32_t>{1});
}

// One request with the replies the device gives, an optional driver call that fails, and the code
// expected; `failure` is used only when `failing` names a call.
struct OneShotCase {
    const char* name;
    std::vector<PeerMsg> replies;
    HdcCall failing;  // HdcCall::Count: none
    drvError_t failure;
    int expected;
};

void PrintTo(const OneShotCase& c, std::ostream* os)
{
    *os << c.name;
}

class OneShotResults : public OneShotTest, public testing::WithParamInterface<OneShotCase> {};

TEST_P(OneShotResults, PassOnSendAndReceiveCodes)
{
    const OneShotCase& c = GetParam();
    Answer(c.replies);
    if (c.failing != HdcCall::Count) {
        // Client creation and connecting happen inside the request call, so arming here is early
        // enough for those failures too.
        velmar_hal::FailCall(c.failing, c.failure);
    }
    TlvRequest request(IDE_TRACE_REQ, 0, "x");
    EXPECT_EQ(OxaSendMsgAndGetResultByType(HDC_SERVICE_TYPE_BBOX, request.req(), result_.data(), 16), c.expected);
}

PeerMsg BadSliceLen()
{
    PeerMsg msg = DataMsg("abc");
    // Three payload bytes with an announced length of 2, so the header contradicts what arrives.
    msg.sliceLen = 2;
    return msg;
}

// The result buffer takes 16 bytes: a reply of 16 fits with no room kept for a terminating zero,
// and one of 17 gives -1. Failing to get a client or session gives -1 as well, while a failed
// write gives 10, the same code as a device that falls silent before the end message.
INSTANTIATE_TEST_SUITE_P(
    Cases, OneShotResults,
    testing::Values(OneShotCase{"replyTooLong", {DataMsg(std::string(17, 'r'))}, HdcCall::Count, DRV_ERROR_NONE, -1},
                    OneShotCase{"replyFitsExactly", {DataMsg(std::string(16, 'r')), DataMsg(END_MSG)},
                                HdcCall::Count, DRV_ERROR_NONE, 0},
                    OneShotCase{"silentDevice", {}, HdcCall::Count, DRV_ERROR_NONE, 10},
                    OneShotCase{"stopsBeforeTheEnd", {DataMsg("abc")}, HdcCall::Count, DRV_ERROR_NONE, 10},
                    OneShotCase{"malformedReply", {BadSliceLen()}, HdcCall::Count, DRV_ERROR_NONE, 1},
                    OneShotCase{"readTimedOut", {}, HdcCall::Recv, DRV_ERROR_WAIT_TIMEOUT, 17},
                    OneShotCase{"writeFailed", {}, HdcCall::Send, DRV_ERROR_INNER_ERR, 10},
                    OneShotCase{"noClient", {}, HdcCall::ClientCreate, DRV_ERROR_INNER_ERR, -1},
                    OneShotCase{"noSession", {}, HdcCall::SessionConnect, DRV_ERROR_INNER_ERR, -1}),
    [](const testing::TestParamInfo<OneShotCase>& info) { return std::string(info.param.name); });

// A device that answers a request from a thread of its own with "x" and an empty reply in turn,
// one every 2 ms and never the end message, until the host closes the session or `forMs` passed.
class StreamingDevice {
public:
    explicit StreamingDevice(int forMs) : forMs_(forMs) {}
    // Destroying a std::thread that is still joinable would terminate the process.
    ~StreamingDevice() { Join(); }

    // Call it once per device: assigning to thread_ while it still holds a running thread
    // terminates the process. One request sends one message, so the handler starts it once.
    void Start(HDC_SESSION session)
    {
        thread_ = std::thread([this, session] {
            auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(forMs_);
            for (unsigned n = 0; std::chrono::steady_clock::now() < end; ++n) {
                velmar_hal::Bytes reply = devcomm_test::EncodeMsg(DataMsg(n % 2 == 0 ? "x" : ""));
                // A refused send is how the device learns that the host closed the session.
                if (!velmar_hal::PeerSend(session, hdc_test::Packet(reply, true))) {
                    hostClosedFirst_ = true;
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }

    // True when the host closed the session while the device was still talking.
    bool HostClosedFirst()
    {
        // Joining first makes the plain bool readable here without a lock, as the device thread
        // has finished writing it. The call may therefore block until the device's time is up.
        Join();
        return hostClosedFirst_;
    }

private:
    void Join()
    {
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    int forMs_;
    std::thread thread_;
    bool hostClosedFirst_ = false;
};

// Sets `flag` after `ms` from a thread of its own.
class DelayedStop {
public:
    // The thread keeps a reference to the flag, so the flag must be declared before this object
    // and thus outlive it.
    DelayedStop(std::atomic<bool>& flag, int ms)
        : thread_([&flag, ms] {
              std::this_thread::sleep_for(std::chrono::milliseconds(ms));
              flag.store(true, std::memory_order_release);
          })
    {
    }
    ~DelayedStop() { thread_.join(); }

private:
    std::thread thread_;
};

class OneShotTimeTest : public OneShotTest {
protected:
    void SetUp() override
    {
        OneShotTest::SetUp();
        // Pauses take real time here, so that the poll runs against the device and stop threads.
        zqos_standin::SetInstantSleep(false);
    }

    void StreamReplies(StreamingDevice& device)
    {
        // The device is captured by reference and must live until the request has returned.
        OnMessage([&device](HDC_SESSION session, const PeerMsg&) { device.Start(session); });
    }
};

TEST_F(OneShotTimeTest, DeviceThatNeverEndsCannotHoldTheRequestBeyondThePoll)
{
    // The device would go on for three polls; the request gives up after one.
    StreamingDevice device(3 * static_cast<int>(Oxa::HDC_POLL_SPAN_MS));
    StreamReplies(device);
    TlvRequest request(IDE_TRACE_REQ, 0, "x");
    EXPECT_EQ(OxaSendMsgAndGetResultByType(HDC_SERVICE_TYPE_BBOX, request.req(), result_.data(), 16), 10);
    // Had the request waited for the device to finish, the device would have run out its three
    // polls and this would be false.
    EXPECT_TRUE(device.HostClosedFirst());
    // What arrived before the request gave up stays in the caller's buffer.
    EXPECT_EQ(result_[0], 'x');
    EXPECT_TRUE(Logged("device did not end the request within 10011 ms"));
}

TEST_F(OneShotTimeTest, StopEndsTheRequestWhileTheDeviceTalks)
{
    // Ends before the poll's time would: only the stop can end the request while it talks.
    StreamingDevice device(static_cast<int>(Oxa::HDC_POLL_SPAN_MS) / 2);
    StreamReplies(device);
    std::atomic<bool> stop{false};
    DelayedStop stopper(stop, 100);
    TlvRequest request(IDE_TRACE_REQ, 0, "x");
    EXPECT_EQ(Oxa::SendMsgAndGetResultUntil(HDC_SERVICE_TYPE_BBOX, request.req(), result_.data(), 16, &stop), 10);
    // Code 10 alone proves little, since a device that stops without an end message gives it too.
    // Being closed while still talking shows that the stop ended the request.
    EXPECT_TRUE(device.HostClosedFirst());
}

TEST_F(OneShotTimeTest, StopEndsThePollOnASilentDevice)
{
    std::atomic<bool> stop{false};
    DelayedStop stopper(stop, 100);
    TlvRequest request(IDE_TRACE_REQ, 0, "x");
    EXPECT_EQ(Oxa::SendMsgAndGetResultUntil(HDC_SERVICE_TYPE_BBOX, request.req(), result_.data(), 16, &stop), 10);
    std::vector<uint32_t> pauses = zqos_standin::Sleeps();
    uint32_t paused = std::accumulate(pauses.begin(), pauses.end(), 0u);
    // An unstopped poll on a silent device also returns 10, so the sum of the pauses has to show
    // that it was cut short.
    EXPECT_LT(paused, Oxa::HDC_POLL_SPAN_MS / 2);
    EXPECT_TRUE(Logged("poll ended by its wait limit"));
}

TEST_F(OneShotTest, StopSetBeforehandReadsNothing)
{
    Answer({DataMsg(END_MSG)});
    std::atomic<bool> stop{true};
    TlvRequest request(IDE_TRACE_REQ, 0, "x");
    EXPECT_EQ(Oxa::SendMsgAndGetResultUntil(HDC_SERVICE_TYPE_BBOX, request.req(), result_.data(), 16, &stop), 10);
    // The flag is looked at before the first read, but the request itself has already been sent,
    // as the one received message shows.
    EXPECT_EQ(velmar_hal::CallCount(HdcCall::Recv), 0u);
    EXPECT_EQ(AllReceived().size(), 1u);
}

TEST_F(OneShotTest, RefusedBeforeConnecting)
{
    TlvRequest request(IDE_TRACE_REQ, 0, "x");
    EXPECT_EQ(OxaSendMsgAndGetResultByType(HDC_SERVICE_TYPE_BBOX, nullptr, result_.data(), 16), -1);
    EXPECT_EQ(OxaSendMsgAndGetResultByType(HDC_SERVICE_TYPE_BBOX, request.req(), nullptr, 16), -1);
    EXPECT_EQ(OxaSendMsgAndNoResultByType(HDC_SERVICE_TYPE_BBOX, nullptr), -1);
    // The negative length stays in the request for both calls below, with and without a result.
    request.req()->len = -1;
    EXPECT_EQ(OxaSendMsgAndNoResultByType(HDC_SERVICE_TYPE_BBOX, request.req()), -1);
    EXPECT_EQ(OxaSendMsgAndGetResultByType(HDC_SERVICE_TYPE_BBOX, request.req(), result_.data(), 16), -1);
    EXPECT_TRUE(Logged("request value length(-1) is negative"));
    // Covers all the refusals above: none of them got as far as a connection.
    EXPECT_EQ(velmar_hal::CallCount(HdcCall::SessionConnect), 0u);
}

TEST_F(OneShotTest, WithoutResultNothingIsRead)
{
    TlvRequest request(IDE_TRACE_REQ, 0, "bye");
    EXPECT_EQ(OxaSendMsgAndNoResultByType(HDC_SERVICE_TYPE_BBOX, request.req()), 0);
    EXPECT_EQ(velmar_hal::CallCount(HdcCall::Recv), 0u);
    EXPECT_EQ(AllReceived().size(), 1u);
    // Armed after the successful request, so only the second one fails, and its send error comes
    // back as the code.
    velmar_hal::FailCall(HdcCall::Send, DRV_ERROR_INNER_ERR);
    EXPECT_EQ(OxaSendMsgAndNoResultByType(HDC_SERVICE_TYPE_BBOX, request.req()), 10);
    EXPECT_TRUE(Logged("Write level info to device failed by hdc, result=10."));
}

}  // namespace
