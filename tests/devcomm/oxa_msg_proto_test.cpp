/*
 * Checks how single messages are built, read as strings and answered. The build tests need no
 * session and look at the bytes and fields that the Create functions produce. The session tests
 * queue a peer's message and then call GetStringMsgData or RecvResponse, or they send something
 * and decode what the device received. Driver faults are injected right before the call they are
 * meant for, to tell channel errors, timeouts and malformed messages apart.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "devcomm_fixture.h"
#include "oxa_msg_proto.h"

namespace {

using devcomm_test::Bytes;
using devcomm_test::CtrlMsg;
using devcomm_test::DataMsg;
using devcomm_test::PayloadOf;
using devcomm_test::PeerMsg;
using Oxa::OxaMsgProto;

// 29 is the 24-byte header plus the 5 bytes of "hello", stored in one block directly behind it, so
// the message can go out as it lies in memory.
TEST(MsgBuild, DataMessageOfFiveBytesIsTwentyNineBytesOnTheWire)
{
    Oxa::MsgProtoPtr msg = OxaMsgProto::CreateMsgPacket(IDE_TRACE_REQ, 3, "hello", 5);
    ASSERT_NE(msg, nullptr);
    Bytes wire(reinterpret_cast<const unsigned char*>(msg.get()),
               reinterpret_cast<const unsigned char*>(msg.get()) + 29);
    PeerMsg seen;
    ASSERT_TRUE(devcomm_test::DecodeMsg(wire, &seen));
    EXPECT_EQ(wire[0], 0x96);
    EXPECT_EQ(wire[1], 0xC3);
    EXPECT_EQ(seen.version, 0x10);
    EXPECT_EQ(seen.totalLen, 5u);
    EXPECT_EQ(seen.sliceLen, 5u);
    EXPECT_EQ(seen.offset, 0u);
    EXPECT_EQ(seen.reqType, IDE_TRACE_REQ);
    EXPECT_EQ(seen.devId, 3);
    EXPECT_EQ(seen.msgType, 0);
    EXPECT_EQ(std::string(seen.payload.begin(), seen.payload.end()), "hello");
}

TEST(MsgBuild, RefusesWhatCannotBeFramed)
{
    // Data is type 0 and control is type 1, so 2 is the first value that is neither.
    EXPECT_EQ(OxaMsgProto::CreateMsgByType(static_cast<Oxa::MsgType>(2), "x", 1), nullptr);
    // Emptying the log here limits the check below to the oversized length, which is refused
    // without a record.
    velmarlog::ClearRecords();
    EXPECT_EQ(OxaMsgProto::CreateMsgByType(Oxa::MSG_TYPE_DATA, nullptr, Oxa::MAX_MSG_PAYLOAD_LEN + 1), nullptr);
    EXPECT_TRUE(velmarlog::Records().empty());
    // A null pointer is fine when the length is 0; the result is a message with a header and no
    // payload.
    Oxa::MsgProtoPtr empty = OxaMsgProto::CreateDataMsg(nullptr, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->sliceLen, 0u);
}

TEST(MsgBuild, ControlMessageKeepsClassDeviceAndOffset)
{
    Oxa::MsgProtoPtr msg = OxaMsgProto::CreateMsgPacket(IDE_DUMP_REQ, 7, "abc", 3);
    ASSERT_NE(msg, nullptr);
    // A value that a fresh message does not have, so that its survival shows the conversion leaves
    // the offset alone.
    msg->offset = 99;
    // The message is turned into a control message in place: type and status change and both
    // lengths drop to 0, while the fields that identify the request stay for the peer to match.
    EXPECT_EQ(OxaMsgProto::CreateCtrlMsg(*msg, Oxa::MSG_STATUS_REFUSED), 0);
    EXPECT_EQ(msg->msgType, Oxa::MSG_TYPE_CTRL);
    EXPECT_EQ(msg->status, Oxa::MSG_STATUS_REFUSED);
    EXPECT_EQ(msg->sliceLen, 0u);
    EXPECT_EQ(msg->totalLen, 0u);
    EXPECT_EQ(msg->reqType, IDE_DUMP_REQ);
    EXPECT_EQ(msg->devId, 7);
    EXPECT_EQ(msg->offset, 99u);
}

// One reply as the peer sends it, the expected code, and a piece of the log text that must appear,
// or null if none is checked.
struct ReceiveCase {
    const char* name;
    PeerMsg reply;
    int cutBytes;  // bytes taken off the end of the encoded reply
    int expected;
    const char* text;
};

void PrintTo(const ReceiveCase& c, std::ostream* os)
{
    *os << c.name;
}

// Changes the stated length only, so header and payload no longer agree.
PeerMsg WithSliceLen(PeerMsg msg, uint32_t sliceLen)
{
    msg.sliceLen = sliceLen;
    return msg;
}

PeerMsg WithMagic(PeerMsg msg, uint16_t magic, uint8_t version)
{
    msg.magic = magic;
    msg.version = version;
    return msg;
}

class StringMsgReceive : public ProtoSessionTest, public testing::WithParamInterface<ReceiveCase> {};

TEST_P(StringMsgReceive, GivesThePayloadOrTheCode)
{
    const ReceiveCase& c = GetParam();
    Bytes bytes = devcomm_test::EncodeMsg(c.reply);
    // Cutting happens after encoding, so it can reach into the header: an empty data message is 24
    // bytes and loses its last one.
    bytes.resize(bytes.size() - static_cast<size_t>(c.cutBytes));
    SendBytes(session_, bytes);
    std::string out = "untouched";
    EXPECT_EQ(OxaMsgProto::GetStringMsgData(handle_, out), c.expected);
    // A control message is a success here too and yields an empty string, since it carries no
    // payload.
    if (c.expected == 0) {
        EXPECT_EQ(out, std::string(c.reply.payload.begin(), c.reply.payload.end()));
    }
    if (c.text != nullptr) {
        EXPECT_TRUE(Logged(c.text)) << c.text;
    }
}

// The logged length counts the header: 29 arrived, so 29 - 24 = 5 is the only slice length
// accepted, and both 6 and 4 fail. A data message with status 3 is refused although its lengths
// agree. The magic and version cases are each one off the valid 0xC396 and 0x10.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringMsgReceive,
    testing::Values(ReceiveCase{"data", DataMsg("12345"), 0, 0, nullptr},
                    ReceiveCase{"control", CtrlMsg(6), 0, 0, nullptr},
                    ReceiveCase{"sliceLenAbove", WithSliceLen(DataMsg("12345"), 6), 0, 1,
                                "receive request package(6) length(29) exception"},
                    ReceiveCase{"sliceLenBelow", WithSliceLen(DataMsg("12345"), 4), 0, 1,
                                "receive request package(4) length(29) exception"},
                    ReceiveCase{"fileSliceStatus", DataMsg("12345", 3), 0, 1, "receive request status(3) exception"},
                    ReceiveCase{"badMagic", WithMagic(DataMsg("12345"), 0xC397, 0x10), 0, 1, "magic(0xc397)"},
                    ReceiveCase{"badVersion", WithMagic(DataMsg("12345"), 0xC396, 0x11), 0, 1, "version(0x11)"},
                    ReceiveCase{"truncatedHeader", DataMsg(""), 1, 1, "shorter than its header"}),
    [](const testing::TestParamInfo<ReceiveCase>& info) { return std::string(info.param.name); });

TEST_F(ProtoSessionTest, NothingArrivingIsAChannelFailureAndAnExpiredWaitATimeout)
{
    std::string out;
    EXPECT_EQ(OxaMsgProto::GetStringMsgData(handle_, out), Oxa::PROTO_CHANNEL_ERROR);
    // With a timeout set on the handle, the driver's timeout code becomes a read timeout; an empty
    // queue without it counts as a channel failure.
    velmar_hal::FailCall(velmar_hal::HdcCall::Recv, DRV_ERROR_WAIT_TIMEOUT);
    handle_.timeout = 20;
    EXPECT_EQ(OxaMsgProto::GetStringMsgData(handle_, out), Oxa::PROTO_READ_TIMEOUT);
}

TEST_F(ProtoSessionTest, ResponsesByTypeAndStatus)
{
    Send(session_, CtrlMsg(6));
    EXPECT_EQ(OxaMsgProto::RecvResponse(handle_), 0);
    Send(session_, CtrlMsg(11));
    EXPECT_EQ(OxaMsgProto::RecvResponse(handle_), Oxa::PROTO_PEER_REFUSED);
    // Status 6 would mean success in a control message, but the type is data, so the response is
    // malformed; the type counts as much as the status.
    Send(session_, DataMsg("x", 6));
    EXPECT_EQ(OxaMsgProto::RecvResponse(handle_), Oxa::PROTO_MALFORMED);
    Send(session_, WithMagic(CtrlMsg(6), 0x1234, 0x10));
    EXPECT_EQ(OxaMsgProto::RecvResponse(handle_), Oxa::PROTO_MALFORMED);
    // A peer that never answers is given up on after the poll.
    EXPECT_EQ(OxaMsgProto::RecvResponse(handle_), Oxa::PROTO_CHANNEL_ERROR);
    // The sleeps recorded up to here fix how long a silent peer is waited for, so a change to the
    // number of retries has to change this figure as well.
    EXPECT_EQ(zqos_standin::Sleeps().size(), 141u);
    velmar_hal::PeerClose(session_);
    EXPECT_EQ(OxaMsgProto::RecvResponse(handle_), Oxa::PROTO_CHANNEL_ERROR);
}

// The answer is a header without payload; the class and device passed in let the peer relate it to
// its request.
TEST_F(ProtoSessionTest, SendResponseIsAControlHeaderWithClassAndDevice)
{
    EXPECT_EQ(OxaMsgProto::SendResponse(handle_, IDE_FILE_GETD_REQ, 5, Oxa::MSG_STATUS_DATA), 0);
    std::vector<PeerMsg> got = Received(session_);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].msgType, 1);
    EXPECT_EQ(got[0].status, 6);
    EXPECT_EQ(got[0].reqType, IDE_FILE_GETD_REQ);
    EXPECT_EQ(got[0].devId, 5);
    EXPECT_TRUE(got[0].payload.empty());
    velmar_hal::FailCall(velmar_hal::HdcCall::Send, DRV_ERROR_INNER_ERR);
    EXPECT_EQ(OxaMsgProto::SendResponse(handle_, 0, 0, Oxa::MSG_STATUS_DATA), Oxa::PROTO_CHANNEL_ERROR);
}

TEST_F(ProtoSessionTest, SendMsgDataCodes)
{
    EXPECT_EQ(OxaMsgProto::SendMsgData(handle_, IDE_LOG_LEVEL_REQ, Oxa::MSG_STATUS_DATA, "level", 5), 0);
    std::vector<PeerMsg> got = Received(session_);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].reqType, IDE_LOG_LEVEL_REQ);
    // SendMsgData takes no device id, and the message goes out with 0.
    EXPECT_EQ(got[0].devId, 0);
    EXPECT_EQ(got[0].status, 6);
    velmar_hal::FailCall(velmar_hal::HdcCall::Send, DRV_ERROR_INNER_ERR);
    EXPECT_EQ(OxaMsgProto::SendMsgData(handle_, IDE_LOG_LEVEL_REQ, Oxa::MSG_STATUS_DATA, "level", 5),
              Oxa::PROTO_CHANNEL_ERROR);
    EXPECT_TRUE(Logged("send message failed ret(-1), please check server is alive"));
    // A length the registry's int cannot carry is refused before anything is built.
    EXPECT_EQ(OxaMsgProto::SendMsgData(handle_, IDE_LOG_LEVEL_REQ, Oxa::MSG_STATUS_DATA, "x", 0x7FFFFFF0u),
              Oxa::PROTO_NOT_BUILT);
}

}  // namespace
