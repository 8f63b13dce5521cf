// Channel epoll: event bits both ways, the driver epoll's life, and waits on real sessions.
#include "channel_fixture.h"
#include "oxa_hdc_epoll.h"

#include <string>

namespace {

using Oxa::EpollEvent;
using Oxa::OxaHdcEpoll;
using velmar_hal::HdcCall;

// The same set of events as a mask of this layer and as a mask of the driver.
struct BitCase {
    uint32_t layer;
    uint32_t driver;
};

TEST(EpollBits, MapBothWays)
{
    OxaHdcEpoll epoll;
    // Bits 1 and 2 are the same on both sides, while the layer's 4 is the driver's 8. The full
    // mask 7 = 1 + 2 + 4 thus becomes 1 + 2 + 8 = 11.
    for (const BitCase& c : {BitCase{0, 0}, BitCase{1, 1}, BitCase{2, 2}, BitCase{4, 8}, BitCase{7, 11}}) {
        EXPECT_EQ(epoll.EpollEventToHdcEvent(c.layer), c.driver) << c.layer;
        EXPECT_EQ(epoll.HdcEventToEpollEvent(c.driver), c.layer) << c.driver;
    }
    // 8 has a meaning only on the driver's side, so a mask that was already converted must not be
    // converted again: the bit would be lost.
    EXPECT_EQ(epoll.EpollEventToHdcEvent(8), 0U) << "the layer has no bit 8";
}

TEST_F(ChannelTest, UnknownDriverBitsAreDroppedWithAWarning)
{
    OxaHdcEpoll epoll;
    EXPECT_EQ(epoll.HdcEventToEpollEvent(4), 0U);
    // 0x1A is 2 + 8 + 16: 2 stays 2, 8 becomes 4 and 16 is dropped, which leaves 6. The warning
    // names the whole mask, 26, and not just the dropped bit.
    EXPECT_EQ(epoll.HdcEventToEpollEvent(0x1A), 6U);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_WARN, "hdc epoll get unrecognised events 4."), 1);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_WARN, "hdc epoll get unrecognised events 26."), 1);
    EXPECT_EQ(epoll.HdcEventToEpollEvent(0xB), 7U);
    // 0xB holds only known bits, so the number of warnings stays at the two from the calls above.
    EXPECT_EQ(hdc_test::OxaMessages(DLOG_WARN).size(), 2U);
}

TEST_F(ChannelTest, EpollCreateChecksItsSizeAndHappensOnce)
{
    OxaHdcEpoll epoll;
    EXPECT_EQ(epoll.EpollCreate(0), -1);
    EXPECT_EQ(epoll.EpollCreate(-1), -1);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "hdc epoll create size(-1) input error"), 1);
    // Before a successful create the size reads 128, and the refused sizes have not changed it.
    EXPECT_EQ(epoll.EpollGetSize(), 128);
    ASSERT_EQ(epoll.EpollCreate(64), 0);
    // A second create reports success but does nothing: the size stays 64 and the driver is called
    // once. Changing the size takes a destroy first, as further down.
    EXPECT_EQ(epoll.EpollCreate(32), 0);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_WARN, "hdc epoll has been created."), 1);
    EXPECT_EQ(epoll.EpollGetSize(), 64);
    EXPECT_EQ(velmar_hal::CallCount(HdcCall::EpollCreate), 1U);
    EXPECT_EQ(epoll.EpollDestroy(), 0);
    EXPECT_EQ(epoll.EpollDestroy(), 0) << "nothing left to close";
    ASSERT_EQ(epoll.EpollCreate(16), 0) << "made again after a destroy";
    EXPECT_EQ(epoll.EpollDestroy(), 0);
}

TEST_F(ChannelTest, EpollCreateFailuresLeaveNothing)
{
    OxaHdcEpoll epoll;
    velmar_hal::FailCall(HdcCall::EpollCreate, DRV_ERROR_INNER_ERR);
    EXPECT_EQ(epoll.EpollCreate(8), -1);
    // The driver can also hand out a null handle; that counts as a failure and is logged in the
    // same way as an error code.
    velmar_hal::NullHandle(HdcCall::EpollCreate);
    EXPECT_EQ(epoll.EpollCreate(8), -1);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "hdc epoll create error("), 2);
    EpollEvent events[8];
    EXPECT_EQ(epoll.EpollWait(events, 8, 0), -1) << "no epoll to wait on";
}

// A failed close leaves the object half torn down: the driver handle is kept, so it can be closed
// later, but the event array is already freed and waiting is refused.
TEST_F(ChannelTest, EpollDestroyKeepsAHandleTheDriverWouldNotClose)
{
    OxaHdcEpoll epoll;
    ASSERT_EQ(epoll.EpollCreate(4), 0);
    velmar_hal::FailCall(HdcCall::EpollClose, DRV_ERROR_INNER_ERR);
    EXPECT_EQ(epoll.EpollDestroy(), -1);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "hdc epoll close error(7)"), 1);
    EXPECT_EQ(velmar_hal::LiveCount(velmar_hal::Live::Epolls), 1U);
    EpollEvent events[4];
    EXPECT_EQ(epoll.EpollWait(events, 4, 0), -1) << "its event array is gone";
    // The second attempt still has the handle and closes it; had the first one forgotten it, the
    // driver's epoll would leak.
    EXPECT_EQ(epoll.EpollDestroy(), 0);
}

// The inner scope ends the object's life without an EpollDestroy call, so it is the destructor
// that has to close the driver's epoll.
TEST_F(ChannelTest, EpollObjectFreesWhatItHoldsWhenDeleted)
{
    {
        OxaHdcEpoll epoll;
        ASSERT_EQ(epoll.EpollCreate(4), 0);
        EXPECT_EQ(velmar_hal::LiveCount(velmar_hal::Live::Epolls), 1U);
    }
    EXPECT_EQ(velmar_hal::LiveCount(velmar_hal::Live::Epolls), 0U);
}

// Gives each test an open session and an epoll of size 4, the number of events a wait must have
// room for.
class EpollSessionTest : public ChannelTest {
protected:
    void SetUp() override
    {
        ChannelTest::SetUp();
        session_ = OpenSession();
        ASSERT_EQ(epoll_.EpollCreate(4), 0);
    }

    void TearDown() override
    {
        // The epoll goes before the session, so it does not outlive a target that may still be
        // registered with it.
        EXPECT_EQ(epoll_.EpollDestroy(), 0);
        CloseSession(session_);
        ChannelTest::TearDown();
    }

    OptHandle Handle() const { return reinterpret_cast<OptHandle>(session_); }
    // Relies on the epoll made in SetUp being the first one the driver lists; calling it without a
    // live epoll would take the front of an empty list.
    static HDC_EPOLL DriverEpoll() { return velmar_hal::Epolls().front(); }

    void* session_ = nullptr;
    OxaHdcEpoll epoll_;
};

TEST_F(EpollSessionTest, AddRegistersDriverBitsAndDelRemoves)
{
    // All three layer bits are set, so the driver must see 11 instead of 7, while the user data
    // has to pass through unchanged.
    EpollEvent event = {7, 0xABCDEF};
    ASSERT_EQ(epoll_.EpollAdd(Handle(), event), 0);
    std::vector<velmar_hal::EpollEntry> targets = velmar_hal::EpollTargets(DriverEpoll());
    ASSERT_EQ(targets.size(), 1U);
    EXPECT_EQ(targets[0].target, session_);
    EXPECT_EQ(targets[0].event.events, 11U);
    EXPECT_EQ(targets[0].event.data, 0xABCDEFU);
    ASSERT_EQ(epoll_.EpollDel(Handle(), event), 0);
    // Removing converts the mask as well: the last argument logged is the driver's 11.
    EXPECT_EQ(velmar_hal::CallLog().back().args, (std::vector<long long>{1, 11}));
    EXPECT_TRUE(velmar_hal::EpollTargets(DriverEpoll()).empty());
    velmar_hal::FailCall(HdcCall::EpollCtl, DRV_ERROR_INNER_ERR);
    EXPECT_EQ(epoll_.EpollAdd(Handle(), event), -1);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "hdc epoll ctl process error 7"), 1);
}

// A zero handle and the invalid-handle constant are told apart by their log messages, and both are
// stopped before a driver call is made.
TEST_F(EpollSessionTest, CtlRefusesMissingHandlesBeforeTheDriver)
{
    EpollEvent event = {2, 0};
    EXPECT_EQ(epoll_.EpollCtl(0, event, 0), -1);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "hdc epoll ctl handle error"), 1);
    EXPECT_EQ(epoll_.EpollCtl(OXA_OPT_INVALID_HANDLE, event, 0), -1);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "hdc epoll ctl input error"), 1);
    EXPECT_EQ(velmar_hal::CallCount(HdcCall::EpollCtl), 0U);
}

TEST_F(EpollSessionTest, WaitNeedsRoomForTheWholeSize)
{
    EpollEvent events[4];
    // The room offered must be at least the size given to EpollCreate: 3 is refused for a size of
    // 4, even if fewer events were pending.
    EXPECT_EQ(epoll_.EpollWait(events, 3, 0), -1);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_WARN, "hdc epoll wait init"), 1);
    EXPECT_EQ(epoll_.EpollWait(events, 4, 0), 0);
    EXPECT_EQ(velmar_hal::CallLog().back().args, (std::vector<long long>{4, 0})) << "room of size, timeout as given";
    velmar_hal::FailCall(HdcCall::EpollWait, DRV_ERROR_INNER_ERR);
    EXPECT_EQ(epoll_.EpollWait(events, 4, 0), -1);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "hdc epoll wait process error"), 1);
}

TEST_F(EpollSessionTest, WaitReportsDataAndHangUpOfASession)
{
    EpollEvent event = {Oxa::OXA_EPOLL_DATA_IN | Oxa::OXA_EPOLL_HANG_UP, 42};
    ASSERT_EQ(epoll_.EpollAdd(Handle(), event), 0);
    EpollEvent events[4] = {};
    EXPECT_EQ(epoll_.EpollWait(events, 4, 0), 0);
    velmar_hal::PeerSend(session_, hdc_test::Packet(hdc_test::Text("x"), true));
    ASSERT_EQ(epoll_.EpollWait(events, 4, 0), 1);
    EXPECT_EQ(events[0].events, Oxa::OXA_EPOLL_DATA_IN);
    EXPECT_EQ(events[0].data, 42U);
    velmar_hal::PeerClose(session_);
    ASSERT_EQ(epoll_.EpollWait(events, 4, 0), 1);
    // The packet sent earlier was not read, so its data event is still reported together with the
    // hang-up; a caller has to expect both bits in one event.
    EXPECT_EQ(events[0].events, Oxa::OXA_EPOLL_DATA_IN | Oxa::OXA_EPOLL_HANG_UP);
    ASSERT_EQ(epoll_.EpollDel(Handle(), event), 0);
}

// The returned count is what a caller loops over, so it must be limited to the events really
// copied, even if the driver claims more.
TEST_F(EpollSessionTest, WaitNeverCountsMoreEventsThanItCopied)
{
    std::vector<drvHdcEvent> script;
    for (uint64_t i = 0; i < 9; ++i) {
        script.push_back(drvHdcEvent{HDC_EPOLL_SESSION_CLOSE, i});
    }
    velmar_hal::ScriptEpollWait(DriverEpoll(), script);
    EpollEvent events[6] = {};
    // The array is two entries larger than the room passed in, and these marks make a write beyond
    // that room visible.
    events[4].data = 99;
    events[5].data = 99;
    ASSERT_EQ(epoll_.EpollWait(events, 4, 0), 4) << "the driver said 9 but had room for 4";
    for (uint64_t i = 0; i < 4; ++i) {
        EXPECT_EQ(events[i].events, Oxa::OXA_EPOLL_HANG_UP);
        EXPECT_EQ(events[i].data, i);
    }
    EXPECT_EQ(events[4].data, 99U) << "nothing written past the room";
}

// The handler logs a warning, sleeps once for 500 ms and returns 0, so a loop that calls it after
// a failed wait does not spin.
TEST_F(ChannelTest, EpollErrorHandleBacksOffHalfASecond)
{
    OxaHdcEpoll epoll;
    EXPECT_EQ(epoll.EpollErrorHandle(), 0);
    EXPECT_EQ(zqos_standin::Sleeps(), (std::vector<uint32_t>{500}));
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_WARN, "process epoll other state"), 1);
}

}  // namespace
