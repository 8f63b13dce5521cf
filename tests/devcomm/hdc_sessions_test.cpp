// Clients, servers, sessions and session attributes through the channel wrapper.
#include "channel_fixture.h"
#include "hdc_api.h"

#include <string>

namespace {

using velmar_hal::HdcCall;

// Runs the channel wrapper against a simulated driver: a test arms an error or a null handle,
// calls the wrapper, then checks the return value, the log text and the recorded driver calls. A
// failure armed without a count hits one call only, so it must be armed just before the call it is
// meant for. ArgsOfFirst gives the arguments of the earliest recorded call of one kind, or an
// empty vector if there was none, which then fails the comparison. Sessions come either from a
// connect or accept made in the test or from the fixture's OpenSession, which is paired with
// CloseSession.
std::vector<long long> ArgsOfFirst(HdcCall call)
{
    for (const auto& rec : velmar_hal::CallLog()) {
        if (rec.call == call) {
            return rec.args;
        }
    }
    return {};
}

TEST_F(ChannelTest, ClientIsMadeForItsServiceAndDestroyed)
{
    void* client = Oxa::HdcClientCreate(HDC_SERVICE_TYPE_BBOX);
    ASSERT_NE(client, nullptr);
    // The middle argument is the service number, 7 for this service; the IDE client below shows 2
    // in the same place.
    EXPECT_EQ(ArgsOfFirst(HdcCall::ClientCreate), (std::vector<long long>{96, 7, 0}));
    EXPECT_EQ(Oxa::HdcClientDestroy(client), 0);
    // Destroying a null client counts as success, whereas closing a null session is refused with
    // -1.
    EXPECT_EQ(Oxa::HdcClientDestroy(nullptr), 0);

    void* ide = nullptr;
    ASSERT_EQ(Oxa::HdcClientInit(&ide), 0);
    // The log still holds the first client's creation, so ArgsOfFirst would return that one; the
    // newest record is read instead.
    EXPECT_EQ(velmar_hal::CallLog().back().args[1], 2) << "the IDE service";
    EXPECT_EQ(Oxa::HdcClientDestroy(ide), 0);
    EXPECT_EQ(Oxa::HdcClientInit(nullptr), -1);
}

TEST_F(ChannelTest, ClientFailuresGiveNoClient)
{
    velmar_hal::FailCall(HdcCall::ClientCreate, DRV_ERROR_INNER_ERR);
    EXPECT_EQ(Oxa::HdcClientCreate(HDC_SERVICE_TYPE_BBOX), nullptr);
    // A driver call that yields a null handle must be treated like an error code. Both log the
    // same prefix, so the count below reaches 2.
    velmar_hal::NullHandle(HdcCall::ClientCreate);
    EXPECT_EQ(Oxa::HdcClientCreate(HDC_SERVICE_TYPE_BBOX), nullptr);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "Hdc Client Create Failed, error: "), 2);

    void* client = Oxa::HdcClientCreate(HDC_SERVICE_TYPE_BBOX);
    // The failure covers one call: the first destroy returns -1 and logs the driver's code 7, and
    // the client still exists, so the second destroy succeeds.
    velmar_hal::FailCall(HdcCall::ClientDestroy, DRV_ERROR_INNER_ERR);
    EXPECT_EQ(Oxa::HdcClientDestroy(client), -1);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "Hdc Client Destroy error: 7"), 1);
    EXPECT_EQ(Oxa::HdcClientDestroy(client), 0);
}

TEST_F(ChannelTest, ServerCreateTellsNotReadyFromFailure)
{
    // Both failures return null, so a caller cannot tell them apart by the result; only the log
    // level differs, a warning for not ready and an error for the rest.
    velmar_hal::FailCall(HdcCall::ServerCreate, DRV_ERROR_NOT_READY);
    EXPECT_EQ(Oxa::HdcServerCreate(3, HDC_SERVICE_TYPE_BBOX), nullptr);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_WARN, "logDevId 3 HDC not ready"), 1);
    velmar_hal::FailCall(HdcCall::ServerCreate, DRV_ERROR_INNER_ERR);
    EXPECT_EQ(Oxa::HdcServerCreate(3, HDC_SERVICE_TYPE_BBOX), nullptr);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "logDevId 3 create HDC failed, error: 7"), 1);
    velmar_hal::NullHandle(HdcCall::ServerCreate);
    EXPECT_EQ(Oxa::HdcServerCreate(3, HDC_SERVICE_TYPE_BBOX), nullptr);

    void* server = Oxa::HdcServerCreate(3, HDC_SERVICE_TYPE_BBOX);
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_INFO, "logDevId 3 create HDC server successfully"), 1);
    EXPECT_EQ(Oxa::HdcServerDestroy(server), 0);
}

// One way the driver may answer a destroy: it returns `code` for the first `failures` calls and
// succeeds afterwards. `result` is what the wrapper must return and `attempts` how many driver
// calls it may use.
struct DestroyCase {
    const char* name;
    drvError_t code;
    int failures;
    int result;
    size_t attempts;
};

class ServerDestroyTest : public ChannelTest, public ::testing::WithParamInterface<DestroyCase> {};

TEST_P(ServerDestroyTest, RetriesOnlyWhileBusy)
{
    const DestroyCase& c = GetParam();
    void* server = Oxa::HdcServerCreate(0, HDC_SERVICE_TYPE_BBOX);
    ASSERT_NE(server, nullptr);
    velmar_hal::FailCall(HdcCall::ServerDestroy, c.code, c.failures);
    EXPECT_EQ(Oxa::HdcServerDestroy(server), c.result);
    EXPECT_EQ(velmar_hal::CallCount(HdcCall::ServerDestroy), c.attempts);
    // One pause follows each busy answer, the last one included: three busy answers give 3 pauses
    // and 4 attempts, while endless busy gives 30 pauses and 30 attempts. Any other error ends the
    // loop without a pause.
    size_t pauses = c.code == DRV_ERROR_BUSY ? std::min<size_t>(c.failures, 30) : 0;
    EXPECT_EQ(zqos_standin::Sleeps(), std::vector<uint32_t>(pauses, 100U));
    // The server was not destroyed, and BusyForever still has 970 of its 1000 failures armed, so
    // the simulated driver is reset before the fixture's teardown and the next test.
    if (c.result != 0) {
        velmar_hal::ResetHdc();
    }
}

// The lambda names each test after its case; GoogleTest requires such names to be unique and free
// of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Answers, ServerDestroyTest,
                         ::testing::Values(DestroyCase{"BusyThrice", DRV_ERROR_BUSY, 3, 0, 4},
                                           DestroyCase{"BusyForever", DRV_ERROR_BUSY, 1000, -1, 30},
                                           DestroyCase{"OtherFailure", DRV_ERROR_INNER_ERR, 1, -1, 1}),
                         [](const ::testing::TestParamInfo<DestroyCase>& info) { return std::string(info.param.name); });

TEST_F(ChannelTest, AcceptTakesTheDevicesConnection)
{
    void* server = Oxa::HdcServerCreate(2, HDC_SERVICE_TYPE_BBOX);
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(velmar_hal::PeerConnect(2, HDC_SERVICE_TYPE_LOG), nullptr) << "no server of that service";
    // The device side connects first, so the accept below finds a connection waiting.
    HDC_SESSION device = velmar_hal::PeerConnect(2, HDC_SERVICE_TYPE_BBOX);
    ASSERT_NE(device, nullptr);
    void* session = Oxa::HdcServerAccept(server);
    // Both ends share one handle in the simulated driver, which lets a test use the same pointer
    // as host and as device.
    EXPECT_EQ(session, device);
    int devId = -1;
    EXPECT_EQ(Oxa::IdeGetDevIdBySession(session, &devId), 0);
    EXPECT_EQ(devId, 2);
    EXPECT_EQ(Oxa::HdcSessionClose(session), 0);

    // A session that cannot take its reference is closed again.
    velmar_hal::PeerConnect(2, HDC_SERVICE_TYPE_BBOX);
    velmar_hal::FailCall(HdcCall::SetSessionReference, DRV_ERROR_INNER_ERR);
    EXPECT_EQ(Oxa::HdcServerAccept(server), nullptr);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "set reference error"), 1);
    // A failing accept is logged as a warning, but a failing reference on an accepted session as
    // an error.
    velmar_hal::FailCall(HdcCall::SessionAccept, DRV_ERROR_INNER_ERR);
    EXPECT_EQ(Oxa::HdcServerAccept(server), nullptr);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_WARN, "hdc accept error"), 1);
    EXPECT_EQ(Oxa::HdcServerDestroy(server), 0);
}

TEST_F(ChannelTest, ConnectRefusesBadArgumentsBeforeTheDriver)
{
    void* client = Oxa::HdcClientCreate(HDC_SERVICE_TYPE_BBOX);
    void* session = nullptr;
    // Each call breaks exactly one argument, so each of the five messages below must appear
    // exactly once.
    EXPECT_EQ(Oxa::HdcSessionConnect(-1, 0, client, &session), -1);
    EXPECT_EQ(Oxa::HdcSessionConnect(0, -1, client, &session), -1);
    EXPECT_EQ(Oxa::HalHdcSessionConnect(0, 0, -1, client, &session), -1);
    EXPECT_EQ(Oxa::HdcSessionConnect(0, 0, nullptr, &session), -1);
    EXPECT_EQ(Oxa::HalHdcSessionConnect(0, 0, 10, client, nullptr), -1);
    for (const char* text : {"peer_node is invalid", "peer_devid is invalid", "host_pid is invalid",
                             "client is nullptr", "session is nullptr"}) {
        EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, text), 1) << text;
    }
    // Both driver entry points are summed because the variant with a host pid goes through
    // SessionConnectEx and the plain one through SessionConnect.
    EXPECT_EQ(velmar_hal::CallCount(HdcCall::SessionConnect) + velmar_hal::CallCount(HdcCall::SessionConnectEx), 0U);
    EXPECT_EQ(Oxa::HdcClientDestroy(client), 0);
}

TEST_F(ChannelTest, ConnectWithTheHostPidUsesTheExtendedCall)
{
    void* client = Oxa::HdcClientCreate(HDC_SERVICE_TYPE_BBOX);
    void* session = nullptr;
    ASSERT_EQ(Oxa::HalHdcSessionConnect(0, 5, 1234, client, &session), 0);
    EXPECT_EQ(ArgsOfFirst(HdcCall::SessionConnectEx), (std::vector<long long>{0, 5, 1234}));
    // The extended route must set the session reference too, just as the plain connect does.
    EXPECT_EQ(velmar_hal::CallCount(HdcCall::SetSessionReference), 1U);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_INFO, "connect succ, peer_node: 0, peer_devid: 5, host_pid: 1234"), 1);
    EXPECT_EQ(Oxa::HdcSessionDestroy(session), 0);
    EXPECT_EQ(Oxa::HdcClientDestroy(client), 0);
}

TEST_F(ChannelTest, ConnectFailuresLeaveNoSession)
{
    void* client = Oxa::HdcClientCreate(HDC_SERVICE_TYPE_BBOX);
    void* session = nullptr;
    velmar_hal::FailCall(HdcCall::SessionConnect, DRV_ERROR_INNER_ERR);
    EXPECT_EQ(Oxa::HdcSessionConnect(0, 0, client, &session), -1);
    velmar_hal::NullHandle(HdcCall::SessionConnect);
    EXPECT_EQ(Oxa::HdcSessionConnect(0, 0, client, &session), -1);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_WARN, "Hdc session connect exception, ret: "), 2);
    // Here the driver's connect succeeds and the step after it fails, so the wrapper already holds
    // a session that it must close itself.
    velmar_hal::FailCall(HdcCall::SetSessionReference, DRV_ERROR_INNER_ERR);
    EXPECT_EQ(Oxa::HdcSessionConnect(0, 0, client, &session), -1);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "session reference set failed"), 1);
    // The output pointer stays null after all three failures, so the caller never sees a handle
    // that has been closed.
    EXPECT_EQ(session, nullptr);
    EXPECT_EQ(velmar_hal::LiveCount(velmar_hal::Live::Sessions), 0U) << "the unreferenced session was closed";
    EXPECT_EQ(Oxa::HdcClientDestroy(client), 0);
}

TEST_F(ChannelTest, SessionCloseReportsTheDriversFailure)
{
    void* session = OpenSession();
    EXPECT_EQ(Oxa::HdcSessionClose(nullptr), -1);
    EXPECT_EQ(Oxa::HdcSessionDestroy(nullptr), -1);
    velmar_hal::FailCall(HdcCall::SessionClose, DRV_ERROR_INNER_ERR);
    EXPECT_EQ(Oxa::HdcSessionClose(session), -1);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "Hdc Session Close Failed, error: 7"), 1);
    // The failed close left the session open, so it still has to be closed here.
    CloseSession(session);
}

// One typed getter and its expectations: `attr` is the number it must hand to the driver,
// `nullText` the message for a null output pointer, and `failText` the message up to the driver's
// error code.
struct AttrCase {
    const char* name;
    int (*get)(void*, int*);
    int attr;
    const char* nullText;
    const char* failText;
};

class SessionAttrTest : public ChannelTest, public ::testing::WithParamInterface<AttrCase> {};

TEST_P(SessionAttrTest, ReadsItsAttributeOrFails)
{
    const AttrCase& c = GetParam();
    void* session = OpenSession(9);
    // The value 77 differs from the session's device 9, so a getter that returned the device id by
    // mistake would be caught.
    velmar_hal::SetSessionAttr(session, c.attr, 77);
    int value = 0;
    ASSERT_EQ(c.get(session, &value), 0);
    EXPECT_EQ(value, 77);
    EXPECT_EQ(ArgsOfFirst(HdcCall::GetSessionAttr), (std::vector<long long>{c.attr}));
    EXPECT_EQ(c.get(nullptr, &value), -1);
    EXPECT_EQ(c.get(session, nullptr), -1);
    // The null-session call also returns -1 but must not log this text, hence a count of one.
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, c.nullText), 1);
    velmar_hal::FailCall(HdcCall::GetSessionAttr, DRV_ERROR_INNER_ERR);
    EXPECT_EQ(c.get(session, &value), -1);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, std::string(c.failText) + "7"), 1);
    CloseSession(session);
}

INSTANTIATE_TEST_SUITE_P(
    Attributes, SessionAttrTest,
    ::testing::Values(
        AttrCase{"DevId", Oxa::IdeGetDevIdBySession, 0, "devId is nullptr", "Hdc Get Session DevId Failed, err: "},
        AttrCase{"RunEnv", Oxa::IdeGetRunEnvBySession, 2, "runEnv is nullptr", "Hdc Get Session runEnv Failed, err: "},
        AttrCase{"VfId", Oxa::IdeGetVfIdBySession, 3, "vfId is nullptr", "Hdc Get Session VfId Failed, err: "},
        AttrCase{"Pid", Oxa::IdeGetPidBySession, 5, "pid is nullptr", "Hdc Get Session Pid Failed, err: "}),
    [](const ::testing::TestParamInfo<AttrCase>& info) { return std::string(info.param.name); });

TEST_F(ChannelTest, AnyAttributeByNumber)
{
    void* session = OpenSession(4);
    int value = 0;
    ASSERT_EQ(Oxa::IdeGetAttrBySession(session, 0, &value), 0);
    EXPECT_EQ(value, 4) << "a session knows its device";
    // Attribute 5 is the number the Pid getter uses; the 4242 is not set by this test.
    ASSERT_EQ(Oxa::IdeGetAttrBySession(session, 5, &value), 0);
    EXPECT_EQ(value, 4242);
    // No failure is armed here: the simulated driver itself rejects the unknown number 99 with
    // error 1.
    EXPECT_EQ(Oxa::IdeGetAttrBySession(session, 99, &value), -1);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "Hdc get attribute value failed, err: 1"), 1);
    EXPECT_EQ(Oxa::IdeGetAttrBySession(session, 0, nullptr), -1);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "value is nullptr"), 1);
    CloseSession(session);
}

}  // namespace
