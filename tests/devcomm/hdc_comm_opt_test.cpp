// The channel option: parameters read from option maps, sessions opened and closed, messages
// written and read with each read flag.
#include "channel_fixture.h"
#include "hdc_comm_opt.h"
#include "memory_utils.h"

#include <numeric>
#include <string>

namespace {

using Oxa::OptInfo;
using velmar_hal::HdcCall;

constexpr OptHandle kInvalid = OXA_OPT_INVALID_HANDLE;

class HdcCommOptTest : public ChannelTest {
protected:
    OptHandle OpenClient()
    {
        // A check that returns from the function is not possible here, since the ASSERT macros
        // need a void function; a failed open is recorded and the invalid handle goes back to the
        // caller.
        OptHandle client = opt_.OpenClient({{"ServiceType", "7"}});
        EXPECT_NE(client, kInvalid);
        return client;
    }

    Oxa::HdcCommOpt opt_;
};

TEST_F(HdcCommOptTest, NamesItself)
{
    EXPECT_EQ(opt_.CommOptName(), "HDC");
    EXPECT_EQ(opt_.GetOptType(), COMM_HDC);
}

// One row of the server table. An empty record is a check of its own: it demands that no error at
// all is logged, also for rows that do not open.
struct ServerCase {
    const char* name;
    OptInfo info;
    bool opens;
    const char* record;  // error text, "" for none
    long long service;   // service the driver is asked for when it opens
};

class OpenServerTest : public HdcCommOptTest, public ::testing::WithParamInterface<ServerCase> {};

TEST_P(OpenServerTest, ReadsDeviceAndService)
{
    const ServerCase& c = GetParam();
    OptHandle server = opt_.OpenServer(c.info);
    EXPECT_EQ(server != kInvalid, c.opens);
    if (c.record[0] != '\0') {
        EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, c.record), 1);
    } else {
        EXPECT_TRUE(hdc_test::OxaMessages(DLOG_ERROR).empty());
    }
    if (c.opens) {
        // The server creation must be the first driver call, and its second argument is the
        // service, so this shows the parsed number as the driver gets it.
        EXPECT_EQ(velmar_hal::CallLog().front().args[1], c.service);
        EXPECT_EQ(opt_.CloseServer(server), 0);
    } else {
        // A refused map must be caught before the driver is asked for anything.
        EXPECT_EQ(velmar_hal::CallCount(HdcCall::ServerCreate), 0U);
    }
}

// Numbers are read as far as they go: " 3x" gives 3 and "+12abc" gives 12. Text with no leading
// number, or 2147483648, one more than an int holds, is refused. Service -1 is passed on, while
// service 128 and device -1 are refused without an error record.
INSTANTIATE_TEST_SUITE_P(
    Maps, OpenServerTest,
    ::testing::Values(
        ServerCase{"Plain", {{"DeviceId", "0"}, {"ServiceType", "7"}}, true, "", 7},
        ServerCase{"NegativeServiceReachesTheDriver", {{"DeviceId", "0"}, {"ServiceType", "-1"}}, true, "", -1},
        ServerCase{"LeadingSpaceAndTrailingLetters", {{"DeviceId", " 3x"}, {"ServiceType", "+12abc"}}, true, "", 12},
        ServerCase{"Empty", {}, false, "open server input invalid", 0},
        ServerCase{"NoDevice", {{"ServiceType", "7"}}, false, "DeviceId not found", 0},
        ServerCase{"NoService", {{"DeviceId", "0"}}, false, "ServiceType not found", 0},
        ServerCase{"DeviceNotANumber", {{"DeviceId", "abc"}, {"ServiceType", "7"}}, false, "is not a number", 0},
        ServerCase{"ServiceTooBigForInt", {{"DeviceId", "0"}, {"ServiceType", "2147483648"}}, false, "is not a number", 0},
        ServerCase{"Service128", {{"DeviceId", "0"}, {"ServiceType", "128"}}, false, "", 0},
        ServerCase{"NegativeDevice", {{"DeviceId", "-1"}, {"ServiceType", "7"}}, false, "", 0}),
    [](const ::testing::TestParamInfo<ServerCase>& info) { return std::string(info.param.name); });

TEST_F(HdcCommOptTest, ServerCloseRefusesTheInvalidHandle)
{
    EXPECT_EQ(opt_.CloseServer(kInvalid), -1);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "close server input invalid"), 1);
    OptHandle server = opt_.OpenServer({{"DeviceId", "1"}, {"ServiceType", "7"}});
    // The failure applies to one call. The handle survives the failed close, so the second attempt
    // succeeds with the same value.
    velmar_hal::FailCall(HdcCall::ServerDestroy, DRV_ERROR_INNER_ERR);
    EXPECT_EQ(opt_.CloseServer(server), -1);
    EXPECT_EQ(opt_.CloseServer(server), 0);
}

TEST_F(HdcCommOptTest, AcceptHandsOutTheDevicesSession)
{
    EXPECT_EQ(opt_.Accept(kInvalid), kInvalid);
    OptHandle server = opt_.OpenServer({{"DeviceId", "1"}, {"ServiceType", "7"}});
    // The device connects before Accept is called, so a session is already waiting for it.
    HDC_SESSION device = velmar_hal::PeerConnect(1, 7);
    OptHandle session = opt_.Accept(server);
    // The handle is the driver's session pointer cast to OptHandle. Other tests cast it back to
    // reach the device side of the same session.
    EXPECT_EQ(session, reinterpret_cast<OptHandle>(device));
    EXPECT_EQ(opt_.Close(session), 0);
    velmar_hal::FailCall(HdcCall::SessionAccept, DRV_ERROR_INNER_ERR);
    EXPECT_EQ(opt_.Accept(server), kInvalid);
    EXPECT_EQ(opt_.CloseServer(server), 0);
}

struct ClientCase {
    const char* name;
    OptInfo info;
    const char* record;
};

class OpenClientTest : public HdcCommOptTest, public ::testing::WithParamInterface<ClientCase> {};

// Each row must fail and log its own reason once, so the rows need no flag for success.
TEST_P(OpenClientTest, RefusesWithItsReason)
{
    EXPECT_EQ(opt_.OpenClient(GetParam().info), kInvalid);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, GetParam().record), 1);
}

// The service is required even when a device is given. Service 128 is logged as out of range here,
// while the server side refuses the same value silently.
INSTANTIATE_TEST_SUITE_P(
    Maps, OpenClientTest,
    ::testing::Values(ClientCase{"Empty", {}, "open client input invalid"},
                      ClientCase{"NoService", {{"DeviceId", "0"}}, "ServiceType not found"},
                      ClientCase{"NotANumber", {{"ServiceType", "seven"}}, "Value of service type is not a number"},
                      ClientCase{"Service128", {{"ServiceType", "128"}}, "open client input type out of range"}),
    [](const ::testing::TestParamInfo<ClientCase>& info) { return std::string(info.param.name); });

TEST_F(HdcCommOptTest, ClientOpenAndCloseFailures)
{
    velmar_hal::FailCall(HdcCall::ClientCreate, DRV_ERROR_INNER_ERR);
    EXPECT_EQ(opt_.OpenClient({{"ServiceType", "7"}}), kInvalid);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "hdc client create exception"), 1);
    // Closing takes a handle it may change, so the values sit in variables. The two odd values
    // differ: kInvalid is an error, 0 is a success with nothing to do.
    OptHandle invalid = kInvalid;
    EXPECT_EQ(opt_.CloseClient(invalid), -1);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "hdc close client input invalid"), 1);
    OptHandle none = 0;
    EXPECT_EQ(opt_.CloseClient(none), 0) << "no client is nothing to close";
    OptHandle client = OpenClient();
    velmar_hal::FailCall(HdcCall::ClientDestroy, DRV_ERROR_INNER_ERR);
    EXPECT_EQ(opt_.CloseClient(client), -1);
    // The 0 shows that a failed destroy does not turn the handle into kInvalid, which would give
    // -1 again. Close on a session behaves differently.
    EXPECT_EQ(opt_.CloseClient(client), 0);
}

// One row of the connect table. As in the server table, an empty record demands a log without
// errors; empty driverArgs demand that no connect call was made.
struct ConnectCase {
    const char* name;
    OptInfo info;
    bool connects;
    const char* record;                 // error text, "" for none
    std::vector<long long> driverArgs;  // of the connect call made, empty for none
};

class ConnectTest : public HdcCommOptTest, public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(ConnectTest, ReadsDeviceAndPid)
{
    const ConnectCase& c = GetParam();
    OptHandle client = OpenClient();
    OptHandle session = opt_.Connect(client, c.info);
    EXPECT_EQ(session != kInvalid, c.connects);
    if (c.record[0] != '\0') {
        EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, c.record), 1);
    } else {
        EXPECT_TRUE(hdc_test::OxaMessages(DLOG_ERROR).empty());
    }
    std::vector<long long> asked;
    for (const auto& rec : velmar_hal::CallLog()) {
        // Both connect calls are gathered into one value, so a row states the arguments alone: two
        // without a Pid, a third when a Pid is given.
        if (rec.call == HdcCall::SessionConnect || rec.call == HdcCall::SessionConnectEx) {
            asked = rec.args;
        }
    }
    // For refused rows both sides are empty, which proves that the driver was not reached.
    EXPECT_EQ(asked, c.driverArgs);
    if (c.connects) {
        EXPECT_EQ(opt_.Close(session), 0);
    }
    EXPECT_EQ(opt_.CloseClient(client), 0);
}

// Device 1123 is the last one accepted and 1124 the first refused. "12ab" is read as 12, as for
// servers. A Pid is optional, but one that is present must be a number and not negative; -5 is
// refused without an error record.
INSTANTIATE_TEST_SUITE_P(
    Maps, ConnectTest,
    ::testing::Values(
        ConnectCase{"LastDevice", {{"DeviceId", "1123"}}, true, "", {0, 1123}},
        ConnectCase{"DigitsThenLetters", {{"DeviceId", "12ab"}}, true, "", {0, 12}},
        ConnectCase{"WithPid", {{"DeviceId", "2"}, {"Pid", "77"}}, true, "", {0, 2, 77}},
        ConnectCase{"DeviceTooBig", {{"DeviceId", "1124"}}, false, "devId invalid", {}},
        ConnectCase{"NegativeDevice", {{"DeviceId", "-1"}}, false, "devId invalid", {}},
        ConnectCase{"DeviceNotANumber", {{"DeviceId", "abc"}}, false, "Value of device id is not a number", {}},
        ConnectCase{"NoDevice", {{"Pid", "1"}}, false, "DeviceId not found", {}},
        ConnectCase{"EmptyMap", {}, false, "hdc connect input invalid", {}},
        ConnectCase{"PidNotANumber", {{"DeviceId", "0"}, {"Pid", "x"}}, false, "Value of host pid is not a number", {}},
        ConnectCase{"NegativePid", {{"DeviceId", "0"}, {"Pid", "-5"}}, false, "", {}}),
    [](const ::testing::TestParamInfo<ConnectCase>& info) { return std::string(info.param.name); });

TEST_F(HdcCommOptTest, ConnectFailuresGiveTheInvalidHandle)
{
    // A valid map does not help when the client handle is invalid.
    EXPECT_EQ(opt_.Connect(kInvalid, {{"DeviceId", "0"}}), kInvalid);
    OptHandle client = OpenClient();
    velmar_hal::FailCall(HdcCall::SessionConnect, DRV_ERROR_INNER_ERR);
    EXPECT_EQ(opt_.Connect(client, {{"DeviceId", "0"}}), kInvalid);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "hdc connect error: -1"), 1);
    EXPECT_EQ(opt_.CloseClient(client), 0);
}

TEST_F(HdcCommOptTest, CloseLeavesTheHandleInvalidEvenWhenTheDriverFails)
{
    OptHandle client = OpenClient();
    OptHandle session = opt_.Connect(client, {{"DeviceId", "0"}});
    // Close overwrites the variable it is given, even on failure. The copy is then the one way
    // left to reach the session, which is still open after the failed driver call.
    OptHandle copy = session;
    velmar_hal::FailCall(HdcCall::SessionClose, DRV_ERROR_INNER_ERR);
    EXPECT_EQ(opt_.Close(session), -1);
    EXPECT_EQ(session, kInvalid);
    // The variable now holds kInvalid, so this attempt stops at the input check and does not reach
    // the driver.
    EXPECT_EQ(opt_.Close(session), -1);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "hdc close input invalid"), 1);
    // Closing through the copy releases the session, which has to happen before its client is
    // closed.
    EXPECT_EQ(opt_.Close(copy), 0);
    EXPECT_EQ(opt_.CloseClient(client), 0);
}

// Adds an open client and session for the tests below. They must leave session_ and client_ open,
// because the teardown expects both closes to succeed.
class HdcCommOptSessionTest : public HdcCommOptTest {
protected:
    void SetUp() override
    {
        HdcCommOptTest::SetUp();
        client_ = OpenClient();
        session_ = opt_.Connect(client_, {{"DeviceId", "0"}});
        ASSERT_NE(session_, kInvalid);
    }

    void TearDown() override
    {
        // The session goes before the client it was made from, and the base teardown comes last. A
        // session that the device has closed must still close with 0 here.
        EXPECT_EQ(opt_.Close(session_), 0);
        EXPECT_EQ(opt_.CloseClient(client_), 0);
        HdcCommOptTest::TearDown();
    }

    OptHandle client_ = kInvalid;
    OptHandle session_ = kInvalid;
};

TEST_F(HdcCommOptSessionTest, WriteSendsTheWholeMessageWithItsFlag)
{
    hdc_test::DevicePeer peer;
    hdc_test::Bytes message = hdc_test::Pattern(600000);
    ASSERT_EQ(opt_.Write(session_, message.data(), static_cast<int>(message.size()), COMM_OPT_BLOCK), 0);
    ASSERT_EQ(opt_.Write(session_, message.data(), 10, COMM_OPT_NOBLOCK), 0);
    // The peer knows sessions by the driver's pointer, so the handle is cast back.
    std::vector<hdc_test::Bytes> got = peer.Messages(reinterpret_cast<HDC_SESSION>(session_));
    ASSERT_EQ(got.size(), 2U);
    EXPECT_EQ(got[0], message);
    std::vector<long long> flags;
    for (const auto& rec : velmar_hal::CallLog()) {
        if (rec.call == HdcCall::Send) {
            flags.push_back(rec.args[0]);
        }
    }
    // The 600000 bytes need two packets, so two sends carry the blocking value 0; the 10-byte
    // message is one send with 1.
    EXPECT_EQ(flags, (std::vector<long long>{0, 0, 1}));
}

TEST_F(HdcCommOptSessionTest, WriteAndReadRefuseBadInput)
{
    char byte = 0;
    EXPECT_EQ(opt_.Write(kInvalid, &byte, 1, 0), -1);
    EXPECT_EQ(opt_.Write(session_, nullptr, 1, 0), -1);
    EXPECT_EQ(opt_.Write(session_, &byte, 0, 0), -1);
    EXPECT_EQ(opt_.Write(session_, &byte, -1, 0), -1);
    // All four bad writes log the same text: invalid session, null data, length 0 and negative
    // length.
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "hdc write input invalid"), 4);
    void* buf = nullptr;
    int len = 0;
    EXPECT_EQ(opt_.Read(kInvalid, &buf, len, 0), -1);
    EXPECT_EQ(opt_.Read(session_, nullptr, len, 0), -1);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "hdc read input invalid"), 2);
    // Neither the capacity query of a write nor the receive of a read may have started.
    EXPECT_EQ(velmar_hal::CallCount(HdcCall::GetCapacity) + velmar_hal::CallCount(HdcCall::Recv), 0U);
}

TEST_F(HdcCommOptSessionTest, BlockingReadReturnsOneWholeMessage)
{
    hdc_test::DevicePeer::Reply(reinterpret_cast<HDC_SESSION>(session_), hdc_test::Text("hello device"), 1024);
    void* buf = nullptr;
    int len = 0;
    ASSERT_EQ(opt_.Read(session_, &buf, len, COMM_OPT_BLOCK), 0);
    // The length bounds the text; a received message is not promised to end in a null.
    EXPECT_EQ(std::string(static_cast<char*>(buf), len), "hello device");
    // A successful read hands the buffer to the caller, who frees it with IdeXfree.
    Oxa::IdeXfree(buf);
}

TEST_F(HdcCommOptSessionTest, NonBlockingReadPollsAbout10SecondsThenGivesUp)
{
    void* buf = nullptr;
    int len = 0;
    EXPECT_EQ(opt_.Read(session_, &buf, len, COMM_OPT_NOBLOCK), -1);
    // The pause grows by one millisecond for each empty receive, from 1 to 141. Their sum is 141 *
    // 142 / 2 = 10011, about ten seconds. The record says 142 although 141 receives were made.
    EXPECT_EQ(velmar_hal::CallCount(HdcCall::Recv), 141U);
    std::vector<uint32_t> pauses = zqos_standin::Sleeps();
    std::vector<uint32_t> expected(141);
    std::iota(expected.begin(), expected.end(), 1U);
    EXPECT_EQ(pauses, expected);
    EXPECT_EQ(std::accumulate(pauses.begin(), pauses.end(), 0U), 10011U);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_WARN, "no received request in 142 times"), 1);
}

TEST_F(HdcCommOptSessionTest, NonBlockingReadTakesAMessageThatComesDuringThePoll)
{
    HDC_SESSION session = reinterpret_cast<HDC_SESSION>(session_);
    // The message stays hidden for three receives. The read pauses 1, 2 and 3 milliseconds and
    // finds it on the fourth, so it returns without using up the rest of the polling time.
    velmar_hal::PeerHoldBack(session, 3);
    velmar_hal::PeerSend(session, hdc_test::Packet(hdc_test::Text("late"), true));
    void* buf = nullptr;
    int len = 0;
    ASSERT_EQ(opt_.Read(session_, &buf, len, COMM_OPT_NOBLOCK), 0);
    EXPECT_EQ(std::string(static_cast<char*>(buf), len), "late");
    EXPECT_EQ(zqos_standin::Sleeps(), (std::vector<uint32_t>{1, 2, 3}));
    Oxa::IdeXfree(buf);
}

TEST_F(HdcCommOptSessionTest, LargerFlagsAreOneTimedWaitOfThatManyMilliseconds)
{
    velmar_hal::FailCall(HdcCall::Recv, DRV_ERROR_WAIT_TIMEOUT);
    void* buf = nullptr;
    int len = 0;
    // The flag 300 becomes the wait passed to the driver. A timeout is returned as the driver's
    // own code, 16, and is not retried: the count of receives stays at 1.
    EXPECT_EQ(opt_.Read(session_, &buf, len, 300), 16);
    ASSERT_EQ(velmar_hal::CallCount(HdcCall::Recv), 1U);
    for (const auto& rec : velmar_hal::CallLog()) {
        if (rec.call == HdcCall::Recv) {
            EXPECT_EQ(rec.args, (std::vector<long long>{0, 2, 300}));
        }
    }
}

TEST_F(HdcCommOptSessionTest, ClosedSessionEndsTheRead)
{
    velmar_hal::PeerClose(reinterpret_cast<HDC_SESSION>(session_));
    void* buf = nullptr;
    int len = 0;
    // A closed session gives 1 with both flags. For the non-blocking read this must stay distinct
    // from having no data yet, which would end in -1 after the polling.
    EXPECT_EQ(opt_.Read(session_, &buf, len, COMM_OPT_NOBLOCK), 1);
    EXPECT_EQ(opt_.Read(session_, &buf, len, COMM_OPT_BLOCK), 1);
}

TEST_F(HdcCommOptTest, DeviceTrackerIsMadeOnceAndShared)
{
    std::shared_ptr<Oxa::OxaDevice> first = opt_.GetDevice();
    ASSERT_NE(first, nullptr);
    // The second call must return the very same object, not an equal one.
    EXPECT_EQ(opt_.GetDevice(), first);
    // Nothing is checked afterwards; the call just has to return without trouble once the device
    // exists.
    opt_.Timer();
}

}  // namespace
