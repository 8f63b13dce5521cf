// The device trace client's long link and hello against a device that sends a bad packet, meets a
// failing receive, or starts a message and then trickles it: the link stays as long as its session
// does, and neither the hello nor the unload waits for a message that never ends.

#include <gmock/gmock.h>

#include <chrono>
#include <ostream>
#include <memory>
#include <thread>

#include "trace_client_fixture.h"
#include "trickling_device.h"
#include "utrace/trace_client/trace_client.h"
#include "utrace/vtrace_api.h"
#include "velmar_hal/hdc_control.h"
#include "zqos/zqos_control.h"

namespace trace_client_test {
namespace {

using ::testing::ElementsAre;
using ::testing::SizeIs;
using std::chrono::milliseconds;
using vixo_test::TricklingDevice;
using vtrace_test::CountMessages;

using Clock = std::chrono::steady_clock;

constexpr int32_t kDev = 3;
// A trickle well inside the 2000 ms a device may pause between two packets.
constexpr milliseconds kTrickle{300};
// What a stop or an unload may take against a trickling device; without a deadline for the message
// it takes as long as the device trickles (12 s).
constexpr milliseconds kBound{6000};

// The first 124 bytes of a data message announcing `payloadLen` bytes.
devcomm_test::Bytes StartOfMessage(size_t payloadLen)
{
    devcomm_test::Bytes message = devcomm_test::EncodeMsg(devcomm_test::DataMsg(std::string(payloadLen, 'p')));
    return devcomm_test::Bytes(message.begin(), message.begin() + 124);
}

struct LinkFaultCase {
    const char* name;
    bool badPacket;  // else one receive of the driver fails
};

void PrintTo(const LinkFaultCase& c, std::ostream* os)
{
    *os << c.name;
}

class LinkFault : public TraceClientTest, public ::testing::WithParamInterface<LinkFaultCase> {};

TEST_P(LinkFault, KeepsTheLinkAndWhatTheDeviceQueuedBehindIt)
{
    ASSERT_EQ(VtraceReportStart(kDev), 0);
    ASSERT_TRUE(WaitForLinks(kDev, 1));
    if (GetParam().badPacket) {
        velmar_hal::PeerSend(NewestLink(kDev), hdc_test::Packet(devcomm_test::Bytes(10, 'x'), true, 0xB1));
    } else {
        velmar_hal::FailCall(velmar_hal::HdcCall::Recv, DRV_ERROR_INNER_ERR);
    }
    DeviceSends(kDev, EventMsg("after", "20260110", 7, 2, "kept"));
    DeviceSends(kDev, EndMsg());
    ASSERT_TRUE(WaitForExits(kDev, 1));
    EXPECT_THAT(StartTimeouts(kDev), ElementsAre(0)) << "the link was opened again";
    EXPECT_EQ(CountMessages(DLOG_INFO, "recv end msg, devId=3."), 1);
    auto files = EventFiles();
    ASSERT_THAT(files, SizeIs(1));
    EXPECT_EQ(files.begin()->second, "kept");
}

INSTANTIATE_TEST_SUITE_P(Faults, LinkFault,
                         ::testing::Values(LinkFaultCase{"PacketOfAnotherType", true},
                                           LinkFaultCase{"FailedReceive", false}),
                         [](const ::testing::TestParamInfo<LinkFaultCase>& info) {
                             return std::string(info.param.name);
                         });

class TrickledMessage : public TraceClientTest {};

TEST_F(TrickledMessage, OnTheLongLinkHoldsTheUnloadOnlyBriefly)
{
    EndOnStop(false);
    ASSERT_EQ(VtraceReportStart(kDev), 0);
    ASSERT_TRUE(WaitForLinks(kDev, 1));
    TricklingDevice device(NewestLink(kDev), StartOfMessage(400000), kTrickle);
    std::this_thread::sleep_for(milliseconds(100));
    const Clock::time_point start = Clock::now();
    VtraceClientExit();
    EXPECT_LT(Clock::now() - start, kBound);
    device.Stop();
    ASSERT_EQ(VtraceClientInit(), 0);
}

TEST_F(TrickledMessage, AsTheHelloReplyHoldsTheUnloadOnlyBriefly)
{
    zqos_standin::SetInstantSleep(false);
    AnswerHello(false);
    ASSERT_EQ(VtraceReportStart(kDev), 0);
    HDC_SESSION hello = WaitForHello(kDev);
    ASSERT_NE(hello, nullptr);
    // The reply fits the hello's buffer, so only its end is missing.
    TricklingDevice device(hello, StartOfMessage(1000), kTrickle);
    std::this_thread::sleep_for(milliseconds(100));
    const Clock::time_point start = Clock::now();
    VtraceClientExit();
    EXPECT_LT(Clock::now() - start, kBound);
    device.Stop();
    EXPECT_EQ(CountMessages(DLOG_WARN, "send hello failed, devId=3."), 1);
    ASSERT_EQ(VtraceClientInit(), 0);
}

TEST_F(TrickledMessage, StartedWhileTheUnloadDrainsEndsWithTheDrain)
{
    // Real time: the unload gives the device three receive waits of 333 ms; a message it starts
    // at 600 ms, while the drain runs, is cut at the drain's end, not a deadline of its own later.
    EndOnStop(false);
    ASSERT_EQ(VtraceReportStart(kDev), 0);
    ASSERT_TRUE(WaitForLinks(kDev, 1));
    HDC_SESSION link = NewestLink(kDev);
    std::unique_ptr<TricklingDevice> device;
    std::thread starter([&device, link] {
        std::this_thread::sleep_for(milliseconds(600));
        device = std::make_unique<TricklingDevice>(link, StartOfMessage(400000), kTrickle);
    });
    VtraceClientExit();
    starter.join();
    device.reset();
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "the caller's wait ended"), 1);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "not whole within"), 0);
    ASSERT_EQ(VtraceClientInit(), 0);
}

}  // namespace
}  // namespace trace_client_test
