/*
 * Exercises the long-link calls of the host API against a simulated device and compares return
 * codes, log texts and the messages the device got. A test typically opens a handle through the
 * fixture, scripts the device with Send, OnMessage or FailCall, and then calls the API on handle_.
 * Opening already sends one message, and that shapes the rest: message counts on a session start
 * at one, and a send failure meant for a later call has to be armed after Open.
 */
#include <cstring>
#include <string>
#include <vector>

#include "devcomm_fixture.h"
#include "oxacore_api.h"

namespace {

using devcomm_test::CtrlMsg;
using devcomm_test::DataMsg;
using devcomm_test::PayloadOf;
using devcomm_test::PeerMsg;
using velmar_hal::HdcCall;

TEST_F(LongLinkTest, NewLinkSendsItsFirstMessageWithTheComponentsClass)
{
    // The last pair uses NR_COMPONENTS as the component: the handle is still created, and its
    // message carries NR_IDE_CMD_CLASS.
    const std::vector<std::pair<ComponentType, int>> comps = {{COMPONENT_TRACE, IDE_TRACE_REQ},
                                                              {COMPONENT_DUMP, IDE_DUMP_REQ},
                                                              {NR_COMPONENTS, NR_IDE_CMD_CLASS}};
    for (const auto& comp : comps) {
        // The list still holds the messages of handles destroyed in earlier rounds, so a round
        // checks for growth by one, not for a size of one.
        const size_t before = AllReceived().size();
        OxaCommHandle handle = OxaCreateCommHandle(HDC_SERVICE_TYPE_BBOX, 0, comp.first);
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(handle->type, COMM_HDC);
        EXPECT_EQ(handle->comp, comp.first);
        EXPECT_EQ(handle->timeout, 0u);
        EXPECT_NE(handle->client, nullptr);
        EXPECT_EQ(OxaIsCommHandleValid(handle), 0);
        OxaDestroyCommHandle(handle);
        std::vector<PeerMsg> got = AllReceived();
        ASSERT_EQ(got.size(), before + 1);
        EXPECT_EQ(PayloadOf(got.back()), "LONG_LINK_DEFAULT");
        // The text has 17 characters, so it travels without a terminating zero.
        EXPECT_EQ(got.back().sliceLen, 17u);
        EXPECT_EQ(got.back().reqType, comp.second);
        EXPECT_EQ(got.back().status, 12);
        EXPECT_EQ(got.back().msgType, 0);
    }
}

struct CreateFailure {
    const char* name;
    HdcCall call;
    const char* text;
};

void PrintTo(const CreateFailure& c, std::ostream* os)
{
    *os << c.name;
}

class CreateFailures : public LongLinkTest, public testing::WithParamInterface<CreateFailure> {};

TEST_P(CreateFailures, LeaveNothingBehind)
{
    // Armed before Open, because client creation, connecting and the first send all happen inside
    // that one call.
    velmar_hal::FailCall(GetParam().call, DRV_ERROR_INNER_ERR);
    EXPECT_EQ(Open(), nullptr);
    EXPECT_TRUE(Logged(GetParam().text)) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CreateFailures,
    testing::Values(CreateFailure{"client", HdcCall::ClientCreate, "Hdc client create exception"},
                    CreateFailure{"connect", HdcCall::SessionConnect,
                                  "Connect to device exception, please make sure device id is valid, device id = 0."},
                    CreateFailure{"firstMessage", HdcCall::Send, "Write default info to device failed by hdc, result=10."}),
    [](const testing::TestParamInfo<CreateFailure>& info) { return std::string(info.param.name); });

TEST_F(LongLinkTest, InvalidHandlesAreRefused)
{
    // The handle exists but its last member is null, so the checks cover both no handle at all and
    // a handle without a session.
    CommHandle noSession{COMM_HDC, 0, COMPONENT_TRACE, 0, nullptr};
    EXPECT_EQ(OxaIsCommHandleValid(nullptr), -1);
    EXPECT_EQ(OxaIsCommHandleValid(&noSession), -1);
    EXPECT_TRUE(Logged("Invalid input."));
    // Drops the records of the validity checks, so the text looked for below must come from the
    // destroy calls.
    velmarlog::ClearRecords();
    OxaDestroyCommHandle(nullptr);
    OxaDestroyCommHandle(&noSession);
    EXPECT_TRUE(Logged("Can not destory invalid handle."));
}

TEST_F(LongLinkTest, SendsCarryTheComponentsOrTheGivenClass)
{
    ASSERT_NE(Open(COMPONENT_LOG_LEVEL), nullptr);
    EXPECT_EQ(OxaSendMsg(handle_, "abc", 3), 0);
    EXPECT_EQ(OxaSendMsgByHandle(handle_, IDE_DEBUG_REQ, "de", 2), 0);
    std::vector<PeerMsg> got = Received(SessionOf(handle_));
    // Open's first message is at index 0, so the two sends are at 1 and 2.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(PayloadOf(got[1]), "abc");
    // OxaSendMsg derives the class from the handle's component, while OxaSendMsgByHandle uses the
    // class it is given, whatever the component.
    EXPECT_EQ(got[1].reqType, IDE_LOG_LEVEL_REQ);
    EXPECT_EQ(got[1].status, 6);
    EXPECT_EQ(PayloadOf(got[2]), "de");
    EXPECT_EQ(got[2].reqType, IDE_DEBUG_REQ);
}

TEST_F(LongLinkTest, SendFailures)
{
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(OxaSendMsg(nullptr, "abc", 3), -1);
    EXPECT_EQ(OxaSendMsg(handle_, nullptr, 3), -1);
    EXPECT_EQ(OxaSendMsgByHandle(nullptr, IDE_DEBUG_REQ, "abc", 3), -1);
    EXPECT_EQ(OxaSendMsgByHandle(handle_, IDE_DEBUG_REQ, nullptr, 3), -1);
    velmar_hal::FailCall(HdcCall::Send, DRV_ERROR_INNER_ERR);
    EXPECT_EQ(OxaSendMsg(handle_, "abc", 3), -1);
    // The copy shares its pointers with handle_, so it must not be destroyed on its own; only its
    // type differs.
    CommHandle otherType = *handle_;
    otherType.type = COMM_SSL;
    velmarlog::ClearRecords();
    EXPECT_EQ(OxaSendMsg(&otherType, "abc", 3), -1);
    EXPECT_TRUE(Logged("create hdc commopt exception"));
    // Only Open's message arrived, so none of the refused or failed sends reached the device.
    EXPECT_EQ(Received(SessionOf(handle_)).size(), 1u);
}

// One receive: what the device sends, if anything, the capacity passed in through the length
// argument, and the code and length that must come back.
struct RecvCase {
    const char* name;
    bool sendReply;
    PeerMsg reply;
    uint32_t capacity;
    uint32_t timeout;
    int expected;
    uint32_t expectedLen;
};

void PrintTo(const RecvCase& c, std::ostream* os)
{
    *os << c.name;
}

PeerMsg Malformed()
{
    PeerMsg msg = DataMsg("12345");
    // The payload has 5 bytes but the header announces 6; the receive must answer this mismatch
    // with code 1.
    msg.sliceLen = 6;
    return msg;
}

class RecvResults : public LongLinkTest, public testing::WithParamInterface<RecvCase> {};

TEST_P(RecvResults, PassOnTheReceiveCodes)
{
    const RecvCase& c = GetParam();
    ASSERT_NE(Open(), nullptr);
    if (c.sendReply) {
        Send(SessionOf(handle_), c.reply);
    }
    // A silent simulated device by itself yields 10, so the driver's wait timeout has to be
    // injected to get 17.
    if (c.expected == 17) {
        velmar_hal::FailCall(HdcCall::Recv, DRV_ERROR_WAIT_TIMEOUT);
    }
    // The filler shows which bytes the receive left alone; 64 is more than the largest capacity,
    // so storage[len] stays in range.
    std::vector<char> storage(64, '#');
    char* buf = storage.data();
    uint32_t len = c.capacity;
    EXPECT_EQ(OxaRecvMsg(handle_, &buf, &len, c.timeout), c.expected);
    EXPECT_EQ(len, c.expectedLen);
    // The handle keeps the timeout of the call even when the receive fails, as with the 30 of
    // waitExpired.
    EXPECT_EQ(handle_->timeout, c.timeout);
    if (c.expected == 0) {
        EXPECT_EQ(std::string(storage.data(), len), PayloadOf(c.reply));
        EXPECT_EQ(storage[len], '#');  // no terminating zero added
    }
}

// The same 20 bytes fit a capacity of exactly 20 but give -1 and length 0 with a capacity of 10. A
// control message without payload gives 2, which keeps it apart from the silent device's 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecvResults,
    testing::Values(RecvCase{"fits", true, DataMsg("01234567890123456789"), 20, 0, 0, 20},
                    RecvCase{"tooLong", true, DataMsg("01234567890123456789"), 10, 0, -1, 0},
                    RecvCase{"empty", true, CtrlMsg(6), 20, 0, 2, 0},
                    RecvCase{"malformed", true, Malformed(), 20, 0, 1, 0},
                    RecvCase{"silentDevice", false, PeerMsg{}, 20, 0, 10, 0},
                    RecvCase{"waitExpired", false, PeerMsg{}, 20, 30, 17, 0}),
    [](const testing::TestParamInfo<RecvCase>& info) { return std::string(info.param.name); });

TEST_F(LongLinkTest, RecvArgumentChecks)
{
    ASSERT_NE(Open(), nullptr);
    char storage[8];
    char* buf = storage;
    EXPECT_EQ(OxaRecvMsg(handle_, &buf, nullptr, 0), -1);
    EXPECT_TRUE(Logged("Invalid length."));
    uint32_t len = 8;
    // From here on the length pointer is valid, and a refused call must set the length to 0 rather
    // than leave the 8.
    EXPECT_EQ(OxaRecvMsg(nullptr, &buf, &len, 0), -1);
    EXPECT_EQ(len, 0u);
    len = 8;
    EXPECT_EQ(OxaRecvMsg(handle_, nullptr, &len, 0), -1);
    EXPECT_EQ(len, 0u);
    // With a message waiting, the -1 below comes from the null buffer; a silent device would give
    // 10.
    Send(SessionOf(handle_), DataMsg("abc"));
    char* nullBuf = nullptr;
    len = 8;
    EXPECT_EQ(OxaRecvMsg(handle_, &nullBuf, &len, 0), -1);
    EXPECT_EQ(len, 0u);
}

TEST_F(LongLinkTest, RoundTripAcrossPacketTrains)
{
    // With segments of 1024 bytes the 5000-byte payload needs at least five packets in each
    // direction.
    velmar_hal::SetSegmentSize(1024);
    OnMessage([](HDC_SESSION session, const PeerMsg& msg) {
        // Only data messages are echoed. Open's first message has status 12; an echo of it would
        // be received in place of the pattern.
        if (msg.status == 6) {
            Send(session, DataMsg(PayloadOf(msg)), 1024);
        }
    });
    ASSERT_NE(Open(), nullptr);
    const std::string big = PatternBytes(5000);
    ASSERT_EQ(OxaSendMsg(handle_, big.data(), static_cast<uint32_t>(big.size())), 0);
    std::vector<char> back(6000);
    char* buf = back.data();
    uint32_t len = static_cast<uint32_t>(back.size());
    ASSERT_EQ(OxaRecvMsg(handle_, &buf, &len, 0), 0);
    EXPECT_EQ(std::string(back.data(), len), big);
}

TEST_F(LongLinkTest, SessionAttributes)
{
    ASSERT_NE(Open(), nullptr);
    int32_t value = 0;
    EXPECT_EQ(OxaGetAttrByCommHandle(handle_, 5, &value), 0);
    EXPECT_EQ(value, 4242);
    // Attribute 0 is changed on the open session, so the read below must return the new value 3.
    velmar_hal::SetSessionAttr(SessionOf(handle_), 0, 3);
    EXPECT_EQ(OxaGetAttrByCommHandle(handle_, 0, &value), 0);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(OxaGetAttrByCommHandle(handle_, 77, &value), -1);
    EXPECT_EQ(OxaGetAttrByCommHandle(nullptr, 0, &value), -1);
    EXPECT_EQ(OxaGetAttrByCommHandle(handle_, 0, nullptr), -1);
}

TEST_F(LongLinkTest, FileSendNamesTheDestinationFirst)
{
    ASSERT_NE(Open(), nullptr);
    OnMessage([](HDC_SESSION session, const PeerMsg& msg) {
        // The device replies once the last slice is in, for instance 88000 bytes at offset 512000
        // of a 600000-byte file. The path message has status 6 and draws no reply.
        if (msg.status == 3 && msg.offset + msg.sliceLen == msg.totalLen) {
            Send(session, CtrlMsg(6));
        }
    });
    // Larger than 512000 bytes, so that the two flag values give different results.
    const std::string content = PatternBytes(600000);
    TempFile source(content);
    for (int flag : {1, 0}) {
        size_t before = Received(SessionOf(handle_)).size();
        EXPECT_EQ(OxaSendFileByHandle(handle_, IDE_SEND_FILE_REQ, source.Path().c_str(), "dst.bin", flag), 0);
        std::vector<PeerMsg> got = Received(SessionOf(handle_));
        ASSERT_GT(got.size(), before + 1);
        // Seven characters plus the terminating zero, which is part of the path message.
        EXPECT_EQ(PayloadOf(got[before]), std::string("dst.bin", 8));
        EXPECT_EQ(got[before].status, 6);
        std::string joined;
        for (size_t i = before + 1; i < got.size(); ++i) {
            joined += PayloadOf(got[i]);
        }
        // The sliced transfer carries the whole file, the event-file transfer its first slice.
        EXPECT_EQ(joined, flag != 0 ? content : content.substr(0, 512000));
    }
}

TEST_F(LongLinkTest, FileSendFailures)
{
    ASSERT_NE(Open(), nullptr);
    TempFile source("abc");
    EXPECT_EQ(OxaSendFileByHandle(nullptr, IDE_SEND_FILE_REQ, source.Path().c_str(), "d", 1), -1);
    EXPECT_EQ(OxaSendFileByHandle(handle_, IDE_SEND_FILE_REQ, nullptr, "d", 1), -1);
    EXPECT_EQ(OxaSendFileByHandle(handle_, IDE_SEND_FILE_REQ, source.Path().c_str(), nullptr, 1), -1);
    EXPECT_EQ(OxaSendFileByHandle(handle_, IDE_SEND_FILE_REQ, "/nonexistent/devcomm_file", "d", 1), -1);
    EXPECT_TRUE(Logged("File /nonexistent/devcomm_file not exist."));
    // Still only Open's message: a missing source file is noticed before the destination path is
    // sent.
    EXPECT_EQ(Received(SessionOf(handle_)).size(), 1u);

    velmar_hal::FailCall(HdcCall::Send, DRV_ERROR_INNER_ERR);
    EXPECT_EQ(OxaSendFileByHandle(handle_, IDE_SEND_FILE_REQ, source.Path().c_str(), "d", 1), -1);
    EXPECT_TRUE(Logged("send file path failed, file path name is "));
    // This time the path message goes through and the failure hits the file data after it, as the
    // other log text shows.
    velmar_hal::FailCall(HdcCall::Send, DRV_ERROR_INNER_ERR, 1, 1);
    EXPECT_EQ(OxaSendFileByHandle(handle_, IDE_SEND_FILE_REQ, source.Path().c_str(), "d", 1), -1);
    EXPECT_TRUE(Logged("read or send file failed, start to send ctrl msg to notice host"));
}

}  // namespace
