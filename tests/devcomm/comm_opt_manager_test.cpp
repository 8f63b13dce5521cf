// The registry of communication options: one option per type, registered once, and every handle
// operation forwarded to the option of the handle's type.
#include "channel_fixture.h"
#include "create_func.h"
#include "memory_utils.h"
#include "oxa_comm_opt_manager.h"

#include <string>

namespace {

using Oxa::OxaCommOptManager;

// An option of the local transport that answers with fixed values and counts what it was asked.
// Registered once in the process; a second one stays with its maker.
class FakeLocalOpt : public Oxa::OxaCommOpt {
public:
    // The counter is borrowed and must outlive the option. Once registered, the option stays in
    // the registry, so its counter has to be a global.
    explicit FakeLocalOpt(int* calls) : calls_(calls) {}
    std::string CommOptName() override { return "LOCAL"; }
    OptType GetOptType() override { return COMM_LOCAL; }
    OptHandle OpenServer(const Oxa::OptInfo&) override { return Count(0x100); }
    // Close calls hand the handle back as their result, which lets a test see that the right one
    // was passed on.
    int CloseServer(const OptHandle& server) const override { return Count(static_cast<int>(server)); }
    OptHandle OpenClient(const Oxa::OptInfo&) override { return Count(0x200); }
    int CloseClient(OptHandle& client) const override { return Count(static_cast<int>(client)); }
    // Accept adds 1 and Connect adds 2, so a session value tells which call made it and from which
    // handle.
    OptHandle Accept(OptHandle server) const override { return Count(server + 1); }
    OptHandle Connect(OptHandle client, const Oxa::OptInfo&) override { return Count(client + 2); }
    // Clears the handle through the reference, so the caller's own copy must turn invalid too.
    int Close(OptHandle& session) const override
    {
        session = OXA_OPT_INVALID_HANDLE;
        return Count(3);
    }
    // The sum shows that both arguments arrived: length 7 and flag 1 give 8.
    int Write(OptHandle, const void*, int len, int flag) override { return Count(len + flag); }
    int Read(OptHandle, void**, int& len, int flag) override
    {
        len = 5;
        return Count(flag);
    }
    std::shared_ptr<Oxa::OxaDevice> GetDevice() override
    {
        Count(0);
        return nullptr;
    }
    void Timer() const override { Count(0); }

private:
    // Passes the value through and counts the call. It can be const because it changes the
    // pointed-to counter, not the object. CommOptName and GetOptType bypass it, so registration
    // does not disturb the count.
    template <typename T>
    T Count(T value) const
    {
        ++*calls_;
        return value;
    }
    int* calls_;
};

int g_fakeCalls = 0;

void RegisterFakeOnce()
{
    // The registry is a single instance for the process, so the static initializer registers once
    // however many tests call this. The pointer must be empty afterwards, which shows that
    // ownership moved. A failed ASSERT leaves just this function, not the calling test.
    static bool done = [] {
        std::unique_ptr<Oxa::OxaCommOpt> opt(new FakeLocalOpt(&g_fakeCalls));
        return OxaCommOptManager::Instance().CommOptsRegister(opt) && opt == nullptr;
    }();
    ASSERT_TRUE(done) << "the first option of a type moves into the registry";
}

// A second option of a registered type is answered with true, but not taken; the caller tells the
// two outcomes apart by whether its pointer is still set. An empty pointer gives false.
TEST_F(ChannelTest, RegistryKeepsTheFirstOptionOfAType)
{
    RegisterFakeOnce();
    int secondCalls = 0;
    std::unique_ptr<Oxa::OxaCommOpt> second(new FakeLocalOpt(&secondCalls));
    EXPECT_TRUE(OxaCommOptManager::Instance().CommOptsRegister(second));
    EXPECT_NE(second, nullptr) << "a later option stays with the caller";
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_WARN, "have been commopt registered"), 1);

    std::unique_ptr<Oxa::OxaCommOpt> empty;
    EXPECT_FALSE(OxaCommOptManager::Instance().CommOptsRegister(empty));

    // The counter runs on for the whole process, so the difference is compared. Eleven operations
    // follow: two opens, accept, connect, write, read, three closes, the timer and the device
    // query.
    int before = g_fakeCalls;
    CommHandle server = OxaCommOptManager::Instance().OpenServer(COMM_LOCAL, {});
    EXPECT_EQ(server.session, 0x100U);
    EXPECT_EQ(server.type, COMM_LOCAL);
    EXPECT_EQ(server.comp, NR_COMPONENTS);
    EXPECT_EQ(server.timeout, 0U);
    EXPECT_EQ(server.client, nullptr);
    EXPECT_EQ(OxaCommOptManager::Instance().Accept(server).session, 0x101U);
    CommHandle client = OxaCommOptManager::Instance().OpenClient(COMM_LOCAL, {});
    CommHandle session = OxaCommOptManager::Instance().Connect(client, {});
    EXPECT_EQ(session.session, 0x202U);
    char byte = 0;
    EXPECT_EQ(OxaCommOptManager::Instance().Write(session, &byte, 7, 1), 8);
    void* buf = nullptr;
    int len = 0;
    EXPECT_EQ(OxaCommOptManager::Instance().Read(session, &buf, len, 2), 2);
    EXPECT_EQ(len, 5);
    EXPECT_EQ(OxaCommOptManager::Instance().Close(session), 3);
    EXPECT_EQ(session.session, OXA_OPT_INVALID_HANDLE);
    EXPECT_EQ(OxaCommOptManager::Instance().CloseClient(client), 0x200);
    EXPECT_EQ(OxaCommOptManager::Instance().CloseServer(server), 0x100);
    OxaCommOptManager::Instance().Timer(COMM_LOCAL);
    EXPECT_EQ(OxaCommOptManager::Instance().GetDevice(COMM_LOCAL), nullptr);
    EXPECT_EQ(g_fakeCalls - before, 11);
    EXPECT_EQ(secondCalls, 0) << "the refused option is never asked";
}

// Without an option, opening, accepting and connecting give an invalid handle, reading and writing
// give -1, and the closes give 0. This relies on COMM_SSL staying unregistered in the process.
TEST_F(ChannelTest, RegistryAnswersForAnUnregisteredType)
{
    OxaCommOptManager& registry = OxaCommOptManager::Instance();
    CommHandle server = registry.OpenServer(COMM_SSL, {{"DeviceId", "0"}});
    EXPECT_EQ(server.session, OXA_OPT_INVALID_HANDLE);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_WARN, "commopt(1) not registered"), 1);
    EXPECT_EQ(registry.OpenClient(COMM_SSL, {}).session, OXA_OPT_INVALID_HANDLE);
    CommHandle ssl{COMM_SSL, 0x10, NR_COMPONENTS, 0, nullptr};
    EXPECT_EQ(registry.Accept(ssl).session, OXA_OPT_INVALID_HANDLE);
    EXPECT_EQ(registry.Connect(ssl, {}).session, OXA_OPT_INVALID_HANDLE);
    EXPECT_EQ(registry.Close(ssl), 0);
    EXPECT_EQ(registry.CloseClient(ssl), 0);
    EXPECT_EQ(registry.CloseServer(ssl), 0);
    char byte = 0;
    EXPECT_EQ(registry.Write(ssl, &byte, 1, 0), -1);
    void* buf = nullptr;
    int len = 0;
    EXPECT_EQ(registry.Read(ssl, &buf, len, 0), -1);
    EXPECT_EQ(registry.GetDevice(COMM_SSL), nullptr);
    // A type outside the registered ones must be answered like a missing option, without reaching
    // for an entry.
    CommHandle outOfRange{NR_COMM, 0x10, NR_COMPONENTS, 0, nullptr};
    EXPECT_EQ(registry.Write(outOfRange, &byte, 1, 0), -1);
    EXPECT_EQ(hdc_test::OxaMessages(DLOG_WARN).size(), 1U) << "only OpenServer tells";
}

TEST_F(ChannelTest, ChannelOptionThroughTheRegistry)
{
    std::unique_ptr<Oxa::OxaCommOpt> opt = Oxa::CreateOxaCommOpt(COMM_HDC);
    ASSERT_NE(opt, nullptr);
    // Holds in any test order, since a repeated registration returns true as well.
    ASSERT_TRUE(Oxa::OxaCommOptManager::Instance().CommOptsRegister(opt));
    OxaCommOptManager& registry = OxaCommOptManager::Instance();
    // The device answers a message with the same bytes behind "re:". The reply is queued while the
    // host is still writing, so the non-blocking read below already finds it.
    hdc_test::DevicePeer peer([](HDC_SESSION s, const hdc_test::Bytes& m) {
        hdc_test::Bytes reply = hdc_test::Text("re:");
        reply.insert(reply.end(), m.begin(), m.end());
        hdc_test::DevicePeer::Reply(s, reply);
    });
    CommHandle client = registry.OpenClient(COMM_HDC, {{"ServiceType", "7"}});
    ASSERT_NE(client.session, OXA_OPT_INVALID_HANDLE);
    CommHandle session = registry.Connect(client, {{"DeviceId", "0"}});
    ASSERT_NE(session.session, OXA_OPT_INVALID_HANDLE);
    EXPECT_EQ(registry.Write(session, "ping", 4, COMM_OPT_BLOCK), 0);
    void* buf = nullptr;
    int len = 0;
    ASSERT_EQ(registry.Read(session, &buf, len, COMM_OPT_NOBLOCK), 0);
    EXPECT_EQ(std::string(static_cast<char*>(buf), len), "re:ping");
    // The buffer filled by Read belongs to the caller and has to be released here.
    Oxa::IdeXfree(buf);
    EXPECT_NE(registry.GetDevice(COMM_HDC), nullptr);
    // Session before client, and both before TearDown, which fails the test when driver objects
    // are left open.
    EXPECT_EQ(registry.Close(session), 0);
    EXPECT_EQ(registry.CloseClient(client), 0);
}

// The factory has nothing for COMM_LOCAL, which leaves that type free for the fake option above.
TEST(Factories, MakeOnlyWhatHasAnImplementation)
{
    EXPECT_NE(Oxa::CreateOxaCommOpt(COMM_HDC), nullptr);
    EXPECT_EQ(Oxa::CreateOxaCommOpt(COMM_SSL), nullptr);
    EXPECT_EQ(Oxa::CreateOxaCommOpt(COMM_LOCAL), nullptr);
    std::unique_ptr<Oxa::OxaEpoll> epoll = Oxa::CreateOxaEpoll(Oxa::EPOLL_HDC);
    ASSERT_NE(epoll, nullptr);
    EXPECT_EQ(epoll->EpollGetSize(), 128);
    EXPECT_EQ(Oxa::CreateOxaEpoll(static_cast<Oxa::EpollType>(1)), nullptr);
}

}  // namespace
