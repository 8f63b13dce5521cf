// Every driver failure at every call site of a write and a read: a clear error, a clear result,
// and no driver message or buffer left behind.
#include "channel_fixture.h"
#include "hdc_api.h"
#include "memory_utils.h"

#include <string>

namespace {

using velmar_hal::HdcCall;

struct FailCase {
    const char* name;
    HdcCall call;
    drvError_t code;  // DRV_ERROR_NONE with nullHandle: success with a NULL handle
    bool nullHandle;
    int skip;         // calls of that kind that still succeed first
    // What HdcWrite or HdcRead must return.
    int result;
    // Error text expected exactly once; the read test skips the log check when it is empty.
    const char* record;
};

// With nullHandle set, code is not used. Call this after OpenSession, so that opening the session
// does not run into the failure or use up the skipped calls.
void Inject(const FailCase& c)
{
    if (c.nullHandle) {
        velmar_hal::NullHandle(c.call, 1, c.skip);
    } else {
        velmar_hal::FailCall(c.call, c.code, 1, c.skip);
    }
}

// A driver that refused to free its message still holds it; nothing else may be left.
void ExpectNoMessageLeft(const FailCase& c)
{
    // Counted before the reset below, which clears the driver; callers therefore close their
    // session first.
    EXPECT_EQ(velmar_hal::LiveCount(velmar_hal::Live::Messages), c.call == HdcCall::FreeMsg ? 1U : 0U);
    velmar_hal::ResetHdc();
}

// The name becomes part of the test's name, so it must be unique within its table and made of
// letters, digits or underscores.
std::string CaseName(const ::testing::TestParamInfo<FailCase>& info)
{
    return info.param.name;
}

class WriteFailureTest : public ChannelTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(WriteFailureTest, EndsTheTrainWithAClearError)
{
    const FailCase& c = GetParam();
    velmar_hal::SetSegmentSize(1024);
    hdc_test::DevicePeer peer;
    void* session = OpenSession();
    hdc_test::Bytes message = hdc_test::Pattern(3000);  // three packets
    Inject(c);
    // A refused free also fails the write, although the peer already has the whole message.
    EXPECT_EQ(Oxa::HdcWrite(session, message.data(), 3000), c.result);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, c.record), 1) << c.record;
    // Only a failing free comes after the last packet went out.
    EXPECT_EQ(peer.Messages(session).size(), c.call == HdcCall::FreeMsg ? 1U : 0U);
    CloseSession(session);
    ExpectNoMessageLeft(c);
}

// The skip value places the failure within the three packets: SendFails lets two sends pass and
// refuses the third, and AddBufferFails stops at the second packet. Either way the peer never sees
// a whole message.
INSTANTIATE_TEST_SUITE_P(
    CallSites, WriteFailureTest,
    ::testing::Values(
        FailCase{"CapacityFails", HdcCall::GetCapacity, DRV_ERROR_INNER_ERR, false, 0, -1, "Get Hdc Capacity Failed,error: 7"},
        FailCase{"AllocFails", HdcCall::AllocMsg, DRV_ERROR_INNER_ERR, false, 0, -1, "Hdc Alloc Msg, error: 7"},
        FailCase{"AllocGivesNull", HdcCall::AllocMsg, DRV_ERROR_NONE, true, 0, -1, "Hdc Alloc Msg, error: 0"},
        FailCase{"AddBufferFails", HdcCall::AddMsgBuffer, DRV_ERROR_INVALID_VALUE, false, 1, -1, "Hdc Add Msg Buffer, error: 1"},
        FailCase{"SendFails", HdcCall::Send, DRV_ERROR_INNER_ERR, false, 2, -1, "Hdc Send, error: 7"},
        FailCase{"SendTimesOut", HdcCall::Send, DRV_ERROR_WAIT_TIMEOUT, false, 0, -1, "Hdc Send, error: 16"},
        FailCase{"ReuseFails", HdcCall::ReuseMsg, DRV_ERROR_INNER_ERR, false, 1, -1, "Hdc Reuse Msg, error: 7"},
        FailCase{"FreeFails", HdcCall::FreeMsg, DRV_ERROR_INNER_ERR, false, 0, -1, "Hdc Free Msg, error: 7"}),
    CaseName);

class ReadFailureTest : public ChannelTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(ReadFailureTest, FreesEverythingAndMapsTheResult)
{
    const FailCase& c = GetParam();
    void* session = OpenSession();
    for (const char* part : {"one", "two", "three"}) {
        // Three packets form one message, and only the last carries the end flag, so the read has
        // to go on past the first two.
        velmar_hal::PeerSend(session, hdc_test::Packet(hdc_test::Text(part), std::string(part) == "three"));
    }
    Inject(c);
    void* buf = nullptr;
    // A value the read would not produce as a length, so the check below shows that a failed read
    // leaves len alone. The same holds for buf, even in FreeFails, where the failure concerns only
    // the release of the driver message.
    int len = -3;
    EXPECT_EQ(Oxa::HdcRead(session, &buf, &len), c.result);
    EXPECT_EQ(buf, nullptr);
    EXPECT_EQ(len, -3);
    if (c.record[0] != '\0') {
        EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, c.record), 1) << c.record;
    }
    CloseSession(session);
    ExpectNoMessageLeft(c);
}

// Not every failure maps to -1: no data gives 2 and a closed socket gives 1, both without an error
// text to check. TimedOutMidTrain lets two receives pass, so "one" and "two" have arrived and the
// record speaks of 3 + 3 = 6 bytes.
INSTANTIATE_TEST_SUITE_P(
    CallSites, ReadFailureTest,
    ::testing::Values(
        FailCase{"AllocFails", HdcCall::AllocMsg, DRV_ERROR_INNER_ERR, false, 0, -1, "Hdc Alloc Msg, error 7"},
        FailCase{"AllocGivesNull", HdcCall::AllocMsg, DRV_ERROR_NONE, true, 0, -1, "Hdc Alloc Msg, error 0"},
        FailCase{"NoData", HdcCall::Recv, DRV_ERROR_NO_DATA, false, 0, 2, ""},
        FailCase{"ClosedMidTrain", HdcCall::Recv, DRV_ERROR_SOCKET_CLOSE, false, 1, 1, ""},
        FailCase{"TimedOutMidTrain", HdcCall::Recv, DRV_ERROR_WAIT_TIMEOUT, false, 2, Oxa::HDC_READ_CUT_OFF,
                 "message cut off after 6 bytes"},
        FailCase{"RecvFails", HdcCall::Recv, DRV_ERROR_INNER_ERR, false, 1, -1, "Hdc Receive, error 7"},
        FailCase{"GetBufferFails", HdcCall::GetMsgBuffer, DRV_ERROR_INNER_ERR, false, 1, -1, "Hdc Get Msg Buffer, error 7"},
        FailCase{"ReuseFails", HdcCall::ReuseMsg, DRV_ERROR_INNER_ERR, false, 1, -1, "Hdc Reuse Msg, error: 7"},
        FailCase{"FreeFails", HdcCall::FreeMsg, DRV_ERROR_INNER_ERR, false, 0, -1, "Hdc Free Msg, error: 7"}),
    CaseName);

}  // namespace
