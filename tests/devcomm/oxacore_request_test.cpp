#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "devcomm_fixture.h"
#include "oxa_msg_proto_header.h"
#include "oxacore_api.h"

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
        OnMessage([replies](HDC_SESSION session, const PeerMsg&) {
            for (const PeerMsg& reply : replies) {
                Send(session, reply);
            }
        });
    }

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
    EXPECT_EQ(std::string(result_.data(), 4), "dec.");
    EXPECT_EQ(zqos_standin::Sleeps(), std::vector<uint32_t>{1});
}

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
        velmar_hal::FailCall(c.failing, c.failure);
    }
    TlvRequest request(IDE_TRACE_REQ, 0, "x");
    EXPECT_EQ(OxaSendMsgAndGetResultByType(HDC_SERVICE_TYPE_BBOX, request.req(), result_.data(), 16), c.expected);
}

PeerMsg BadSliceLen()
{
    PeerMsg msg = DataMsg("abc");
    msg.sliceLen = 2;
    return msg;
}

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

TEST_F(OneShotTest, EndlessEmptyRepliesEndWithAFailure)
{
    // The end message behind them is never read: the exchange gave up before it.
    std::vector<PeerMsg> replies(10000, DataMsg(""));
    replies.push_back(DataMsg(END_MSG));
    Answer(replies);
    TlvRequest request(IDE_TRACE_REQ, 0, "x");
    EXPECT_EQ(OxaSendMsgAndGetResultByType(HDC_SERVICE_TYPE_BBOX, request.req(), result_.data(), 16), 10);
    EXPECT_TRUE(Logged("empty replies in a row without the end message"));
}

TEST_F(OneShotTest, RefusedBeforeConnecting)
{
    TlvRequest request(IDE_TRACE_REQ, 0, "x");
    EXPECT_EQ(OxaSendMsgAndGetResultByType(HDC_SERVICE_TYPE_BBOX, nullptr, result_.data(), 16), -1);
    EXPECT_EQ(OxaSendMsgAndGetResultByType(HDC_SERVICE_TYPE_BBOX, request.req(), nullptr, 16), -1);
    EXPECT_EQ(OxaSendMsgAndNoResultByType(HDC_SERVICE_TYPE_BBOX, nullptr), -1);
    request.req()->len = -1;
    EXPECT_EQ(OxaSendMsgAndNoResultByType(HDC_SERVICE_TYPE_BBOX, request.req()), -1);
    EXPECT_EQ(OxaSendMsgAndGetResultByType(HDC_SERVICE_TYPE_BBOX, request.req(), result_.data(), 16), -1);
    EXPECT_TRUE(Logged("request value length(-1) is negative"));
    EXPECT_EQ(velmar_hal::CallCount(HdcCall::SessionConnect), 0u);
}

TEST_F(OneShotTest, WithoutResultNothingIsRead)
{
    TlvRequest request(IDE_TRACE_REQ, 0, "bye");
    EXPECT_EQ(OxaSendMsgAndNoResultByType(HDC_SERVICE_TYPE_BBOX, request.req()), 0);
    EXPECT_EQ(velmar_hal::CallCount(HdcCall::Recv), 0u);
    EXPECT_EQ(AllReceived().size(), 1u);
    velmar_hal::FailCall(HdcCall::Send, DRV_ERROR_INNER_ERR);
    EXPECT_EQ(OxaSendMsgAndNoResultByType(HDC_SERVICE_TYPE_BBOX, request.req()), 10);
    EXPECT_TRUE(Logged("Write level info to device failed by hdc, result=10."));
}

}  // namespace
