// A device that starts a message and then trickles it, a packet now and then but never the last,
// against every receive of the C interface, in real time: a message gets a deadline of its own,
// the caller's own bound ends it from inside too, and what is left of a message given up never
// reads as a message of its own.
#include <atomic>
#include <chrono>
#include <ostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "devcomm_fixture.h"
#include "oxa_msg_proto_header.h"
#include "oxacore_api.h"
#include "oxacore_api_request.h"
#include "trickling_device.h"

namespace {

using devcomm_test::DataMsg;
using devcomm_test::EncodeMsg;
using devcomm_test::PeerMsg;
using std::chrono::milliseconds;
using velmar_hal::Bytes;
using vixo_test::TricklingDevice;

using Clock = std::chrono::steady_clock;

// A trickle well inside the 2000 ms a device may pause between two packets: only the deadline of
// the whole message (about 2 s after its first packet for these callers) can end it.
constexpr milliseconds kTrickle{300};
// What the host may take at most with these callers; without a deadline it would wait for the
// device's 12 s.
constexpr milliseconds kWithinDeadline{5000};

// The first 124 bytes of a data message announcing `payloadLen` bytes, which the caller takes.
Bytes StartOfMessage(size_t payloadLen)
{
    Bytes message = EncodeMsg(DataMsg(std::string(payloadLen, 'p')));
    return Bytes(message.begin(), message.begin() + 124);
}

milliseconds Since(Clock::time_point start)
{
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

struct TrickleCase {
    const char* name;
    uint32_t timeout;  // OxaRecvMsg's wait: 0 polls, more waits that long
};

void PrintTo(const TrickleCase& c, std::ostream* os)
{
    *os << c.name;
}

class TrickledReceive : public LongLinkTest, public testing::WithParamInterface<TrickleCase> {
protected:
    void SetUp() override
    {
        LongLinkTest::SetUp();
        zqos_standin::SetInstantSleep(false);
    }

    // The next message on the link as text; "" with the result in `ret` when there is none.
    std::string Receive(int32_t& ret)
    {
        storage_.assign(524404, 0);
        char* buf = storage_.data();
        uint32_t len = static_cast<uint32_t>(storage_.size());
        ret = OxaRecvMsg(handle_, &buf, &len, GetParam().timeout);
        return std::string(storage_.data(), len);
    }

    std::vector<char> storage_;
};

TEST_P(TrickledReceive, IsCutOffByItsDeadlineAndItsRestIsPassedOver)
{
    ASSERT_NE(Open(), nullptr);
    HDC_SESSION session = SessionOf(handle_);
    int32_t ret = 0;
    const Clock::time_point start = Clock::now();
    {
        TricklingDevice device(session, StartOfMessage(400000), kTrickle);
        EXPECT_EQ(Receive(ret), "");
        EXPECT_GE(device.Trickled(), 2) << "cut off before the device had paused a few times";
    }
    EXPECT_EQ(ret, 1) << "a message cut off reads as a malformed message, not as nothing";
    EXPECT_LT(Since(start), kWithinDeadline);
    EXPECT_TRUE(Logged("not whole within"));
    // The device sends the rest of the message after all, then another one.
    velmar_hal::PeerSend(session, hdc_test::Packet(Bytes(100, 't'), true));
    Send(session, DataMsg("next"));
    EXPECT_EQ(Receive(ret), "next");
    EXPECT_EQ(ret, 0);
    EXPECT_TRUE(Logged("passed over the rest of a message given up"));
}

INSTANTIATE_TEST_SUITE_P(Waits, TrickledReceive,
                         testing::Values(TrickleCase{"Polled", 0}, TrickleCase{"Timed", 50}),
                         [](const testing::TestParamInfo<TrickleCase>& info) { return std::string(info.param.name); });

TEST_F(LongLinkTest, TheCallersLimitEndsAReceiveInsideAMessage)
{
    zqos_standin::SetInstantSleep(false);
    ASSERT_NE(Open(), nullptr);
    TricklingDevice device(SessionOf(handle_), StartOfMessage(400000), kTrickle);
    std::vector<char> storage(524404);
    char* buf = storage.data();
    uint32_t len = static_cast<uint32_t>(storage.size());
    const Clock::time_point start = Clock::now();
    const Oxa::WaitLimit limit{start + milliseconds(200), nullptr};
    EXPECT_EQ(Oxa::RecvMsgUntil(handle_, &buf, &len, 5000, &limit), Oxa::PROTO_MSG_CUT_OFF);
    // Well before the message's own deadline of about 2 s.
    EXPECT_LT(Since(start), milliseconds(1500));
    EXPECT_TRUE(Logged("the caller's wait ended"));
}

// A device that never ends a message given up, and keeps its rest coming: a poll that passes the
// rest over is held no longer than a message may take, and tells the message is still cut off,
// not that nothing came.
TEST_F(LongLinkTest, TheRestOfAMessageGivenUpHoldsAPollNoLongerThanAMessage)
{
    zqos_standin::SetInstantSleep(false);
    ASSERT_NE(Open(), nullptr);
    TricklingDevice device(SessionOf(handle_), StartOfMessage(400000), milliseconds(5));
    std::vector<char> storage(524404);
    char* buf = storage.data();
    uint32_t len = static_cast<uint32_t>(storage.size());
    const Oxa::WaitLimit limit{Clock::now() + milliseconds(100), nullptr};
    ASSERT_EQ(Oxa::RecvMsgUntil(handle_, &buf, &len, 0, &limit), Oxa::PROTO_MSG_CUT_OFF);
    len = static_cast<uint32_t>(storage.size());
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(OxaRecvMsg(handle_, &buf, &len, 0), 1);
    // The poll alone would go on for about 10 s, the device for 12.
    EXPECT_LT(Since(start), kWithinDeadline);
    EXPECT_TRUE(Logged("of the rest of one given up: not whole within"));
}

// The device answers the request by starting a reply that it then trickles.
class TrickledReply : public DevcommTest {
protected:
    void SetUp() override
    {
        DevcommTest::SetUp();
        zqos_standin::SetInstantSleep(false);
        OnMessage([this](HDC_SESSION session, const PeerMsg&) {
            device_ = std::make_unique<TricklingDevice>(session, StartOfMessage(4000), kTrickle);
        });
    }
    void TearDown() override
    {
        device_.reset();
        DevcommTest::TearDown();
    }

    std::unique_ptr<TricklingDevice> device_;
    std::vector<char> result_ = std::vector<char>(4096, '.');
};

TEST_F(TrickledReply, CutsTheRequestShortLongBeforeItsPollEnds)
{
    TlvRequest request(IDE_TRACE_REQ, 0, "x");
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(OxaSendMsgAndGetResultByType(HDC_SERVICE_TYPE_BBOX, request.req(), result_.data(), 4096), 1);
    EXPECT_LT(Since(start), kWithinDeadline);
    EXPECT_TRUE(Logged("not whole within"));
}

TEST_F(TrickledReply, AStopEndsTheRequestInsideTheReply)
{
    std::atomic<bool> stop{false};
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(milliseconds(200));
        stop.store(true, std::memory_order_release);
    });
    TlvRequest request(IDE_TRACE_REQ, 0, "x");
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(Oxa::SendMsgAndGetResultUntil(HDC_SERVICE_TYPE_BBOX, request.req(), result_.data(), 4096, &stop), 10);
    stopper.join();
    // Well before the reply's own deadline of about 2 s.
    EXPECT_LT(Since(start), milliseconds(1500));
    EXPECT_TRUE(Logged("the caller's wait ended"));
}

// A message given up before its end, with the instant sleeps of the fixture: its rest, last packet
// included, is passed over, and the next message is the next result.
struct GivenUpCase {
    const char* name;
    Bytes second;      // what follows the message's first packet before the host reads; empty: nothing
    int32_t result;    // the first receive's
};

void PrintTo(const GivenUpCase& c, std::ostream* os)
{
    *os << c.name;
}

class GivenUpMessage : public LongLinkTest, public testing::WithParamInterface<GivenUpCase> {};

TEST_P(GivenUpMessage, LeavesNoTailToReadAsAMessage)
{
    const GivenUpCase& c = GetParam();
    ASSERT_NE(Open(), nullptr);
    HDC_SESSION session = SessionOf(handle_);
    Bytes message = EncodeMsg(DataMsg(std::string(3000, 'm')));
    velmar_hal::PeerSend(session, hdc_test::Packet(Bytes(message.begin(), message.begin() + 1000), false));
    if (!c.second.empty()) {
        velmar_hal::PeerSend(session, c.second);
    }
    std::vector<char> storage(4096);
    char* buf = storage.data();
    uint32_t len = 4096;
    EXPECT_EQ(OxaRecvMsg(handle_, &buf, &len, 0), c.result);
    velmar_hal::PeerSend(session, hdc_test::Packet(Bytes(message.begin() + 1000, message.begin() + 2000), false));
    velmar_hal::PeerSend(session, hdc_test::Packet(Bytes(message.begin() + 2000, message.end()), true));
    Send(session, DataMsg("next"));
    len = 4096;
    EXPECT_EQ(OxaRecvMsg(handle_, &buf, &len, 0), 0);
    EXPECT_EQ(std::string(storage.data(), len), "next");
}

INSTANTIATE_TEST_SUITE_P(
    Causes, GivenUpMessage,
    testing::Values(GivenUpCase{"GapAfterTheFirstPacket", {}, 1},
                    GivenUpCase{"PacketOfAnotherType", hdc_test::Packet(Bytes(10, 'x'), false, 0xB1), 10},
                    GivenUpCase{"PacketShorterThanItsLength", Bytes{200, 0, 0, 0, 0xB0, 0, 0, 0, 0, 'a', 'b', 'c'}, 10}),
    [](const testing::TestParamInfo<GivenUpCase>& info) { return std::string(info.param.name); });

}  // namespace
