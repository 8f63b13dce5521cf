// Device trackers and the device-id functions over the driver's device tables.
#include "channel_fixture.h"
#include "oxa_hdc_device.h"
#include "oxa_xumi.h"
#include "velmar_hal/hal_control.h"

#include <string>

namespace {

using Strings = std::vector<std::string>;
using velmar_hal::HdcCall;

// Feeds the simulated driver a device count and id table, then checks how OxaHdcDevice and the id
// functions turn them into lists. A tracker fills its map on the first listing that succeeds and
// later changes only through notifications and InitDevice, so a test must call SetDevices before
// that listing. SetUp clears old answers and notes the running query counter, which lets
// DevNumCalls count this test's queries alone.
class DeviceTest : public ChannelTest {
protected:
    void SetUp() override
    {
        ChannelTest::SetUp();
        velmar_hal::ResetAnswers();
        devNumCallsAtStart_ = velmar_hal::Calls(velmar_hal::Query::DevNum);
    }

    void TearDown() override
    {
        // Answers are shared driver state and would otherwise carry over into the next test.
        velmar_hal::ResetAnswers();
        ChannelTest::TearDown();
    }

    // Count and ids are set separately so that a test can make them disagree.
    static void SetDevices(uint32_t count, const std::vector<uint32_t>& ids)
    {
        velmar_hal::SetAnswer(velmar_hal::Query::DevNum, DRV_ERROR_NONE, count);
        velmar_hal::SetDeviceIds(ids);
    }

    // Device-count queries since the test began (the tracer asks one at load).
    unsigned long DevNumCalls() const { return velmar_hal::Calls(velmar_hal::Query::DevNum) - devNumCallsAtStart_; }

    static Strings Enabled(Oxa::OxaDevice& device, int mode = 0, int vfId = 0)
    {
        // The stale entry proves that GetAllEnableDevices replaces the list's content;
        // GetEnableDevices, by contrast, appends.
        Strings ids{"left over"};
        device.GetAllEnableDevices(mode, vfId, ids);
        return ids;
    }

    unsigned long devNumCallsAtStart_ = 0;
};

TEST_F(DeviceTest, VirtualFunctionModeEntersOnlyAValidVfId)
{
    Oxa::OxaHdcDevice device;
    // 64 and 31 lie just outside the valid range of 32 to 63. Once 32 has been entered, the
    // equally valid 40 is ignored because the map is no longer empty.
    EXPECT_EQ(Enabled(device, 1, 64), Strings{});
    EXPECT_EQ(Enabled(device, 1, 31), Strings{});
    EXPECT_TRUE(device.NoDevice()) << "an invalid vf id leaves the map empty";
    EXPECT_EQ(Enabled(device, 1, 32), Strings{"32"});
    EXPECT_EQ(Enabled(device, 1, 40), Strings{"32"}) << "filled once";
    // This mode takes the id from the caller and never asks the driver for a count.
    EXPECT_EQ(DevNumCalls(), 0U);
}

TEST_F(DeviceTest, DriverModeListsTheDriversDevicesAndFollowsNotifications)
{
    SetDevices(2, {0, 1});
    Oxa::OxaHdcDevice device;
    EXPECT_EQ(Enabled(device), (Strings{"0", "1"}));
    device.DisableNotify("1");
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_INFO, "device 1 going suspend."), 1);
    EXPECT_EQ(Enabled(device), Strings{"0"});
    // The two old entries must vanish, so this listing replaces its content as well.
    Strings disabled{"x", "y"};
    device.GetDisableDevices(disabled);
    EXPECT_EQ(disabled, Strings{"1"});
    // Device 1 is already suspended and device 7 is unknown; neither call may log or add an entry.
    device.DisableNotify("1");
    device.DisableNotify("7");
    EXPECT_EQ(hdc_test::OxaMessages(DLOG_INFO).size(), 1U) << "no change, no record";
    device.EnableNotify("1");
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_INFO, "device 1 going up."), 1);
    EXPECT_EQ(Enabled(device), (Strings{"0", "1"}));
    EXPECT_EQ(DevNumCalls(), 1U) << "the map is filled once";
}

TEST_F(DeviceTest, IdsAreOrderedAsTextAndListingsAppend)
{
    SetDevices(3, {2, 10, 1});
    Oxa::OxaHdcDevice device;
    // The ids are compared as strings, so "10" sorts before "2".
    EXPECT_EQ(Enabled(device), (Strings{"1", "10", "2"}));
    Strings twice;
    device.GetEnableDevices(twice);
    device.GetEnableDevices(twice);
    EXPECT_EQ(twice, (Strings{"1", "10", "2", "1", "10", "2"}));
    // Adding the known device 1 makes no duplicate, while the new device 5 is entered.
    device.InitDevice("1");
    device.InitDevice("5");
    EXPECT_EQ(Enabled(device), (Strings{"1", "10", "2", "5"}));
}

TEST_F(DeviceTest, ACountAboveTheIdTableAddsNoDeviceTheDriverDidNotName)
{
    std::vector<uint32_t> ids;
    // The table holds 64 ids, 100 to 163, while the driver claims 100 devices. Trusting the count
    // would read 36 slots nobody filled, each showing up as device 0.
    for (uint32_t i = 100; i < 164; ++i) {
        ids.push_back(i);
    }
    SetDevices(100, ids);
    Oxa::OxaHdcDevice device;
    Strings enabled = Enabled(device);
    EXPECT_EQ(enabled.size(), 64U);
    EXPECT_EQ(std::count(enabled.begin(), enabled.end(), "0"), 0) << "no unfilled slot becomes device 0";
}

TEST_F(DeviceTest, DriverFailuresEnterNothing)
{
    velmar_hal::SetAnswer(velmar_hal::Query::DevNum, DRV_ERROR_INNER_ERR, 0);
    Oxa::OxaHdcDevice device;
    EXPECT_EQ(Enabled(device), Strings{});
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "Get physical device number failed, err: 7"), 1);
    SetDevices(1, {3});
    velmar_hal::FailCall(HdcCall::GetDeviceLocalIds, DRV_ERROR_INNER_ERR);
    EXPECT_EQ(Enabled(device), Strings{});
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "get device IDs failed, err: 7"), 1);
    // A failed query leaves the map empty, so the next listing asks the driver again and now finds
    // device 3.
    EXPECT_EQ(Enabled(device), Strings{"3"});
}

TEST_F(DeviceTest, DevListChecksItsArgumentsAndCount)
{
    SetDevices(2, {4, 9});
    uint32_t count = 0;
    std::vector<uint32_t> ids;
    EXPECT_EQ(Oxa::IdeGetDevList(nullptr, ids, 1124), -1);
    // A length of 64 is refused although only two devices exist; the calls that succeed pass 1124.
    EXPECT_EQ(Oxa::IdeGetDevList(&count, ids, 64), -1);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "devNum is nullptr"), 1);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "len is invalid"), 1);
    ASSERT_EQ(Oxa::IdeGetDevList(&count, ids, 1124), 0);
    EXPECT_EQ(count, 2U);
    ASSERT_EQ(ids.size(), 1124U) << "a short vector is grown, never overrun";
    EXPECT_EQ(ids[0], 4U);
    EXPECT_EQ(ids[1], 9U);
    EXPECT_EQ(ids[2], 0U);
    // The driver is asked for 64 ids at most, even though the caller's list has 1124 places.
    EXPECT_EQ(velmar_hal::CallLog().back().args, (std::vector<long long>{64}));
    // A count of 0 or above 1124 still returns success, but the id table is not queried. The reset
    // clears the call log, so the zero below covers this round alone.
    for (uint32_t silly : {0U, 1125U}) {
        velmar_hal::ResetHdc();
        SetDevices(silly, {1});
        EXPECT_EQ(Oxa::IdeGetDevList(&count, ids, 1124), 0);
        EXPECT_EQ(velmar_hal::CallCount(HdcCall::GetDeviceLocalIds), 0U) << silly;
    }
}

TEST_F(DeviceTest, PhysicalIdsFollowTheLogicalList)
{
    SetDevices(3, {0, 1, 2});
    // Logical 0 maps to physical 7 and 1 to 5; device 2 gets no mapping and keeps its own number.
    velmar_hal::SetPhysicalId(0, 7);
    velmar_hal::SetPhysicalId(1, 5);
    uint32_t count = 0;
    std::vector<uint32_t> phy(1124, 0);
    ASSERT_EQ(Oxa::IdeGetPhyDevList(&count, phy, 1124), 0);
    EXPECT_EQ(count, 3U);
    EXPECT_EQ((std::vector<uint32_t>{phy[0], phy[1], phy[2]}), (std::vector<uint32_t>{7, 5, 2}));

    uint32_t logId = 99;
    ASSERT_EQ(Oxa::IdeGetLogIdByPhyId(5, &logId), 0);
    EXPECT_EQ(logId, 1U);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_INFO, "the logical ID(1) is a corresponding physical ID(5)"), 1);
    // No listed device has physical id 6, so the search through the list ends in failure.
    EXPECT_EQ(Oxa::IdeGetLogIdByPhyId(6, &logId), -1);
    EXPECT_EQ(Oxa::IdeGetLogIdByPhyId(5, nullptr), -1);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "logId is nullptr"), 1);

    // The last argument lets one lookup through first, so device 1 fails rather than device 0, and
    // that single failure fails the whole list.
    velmar_hal::FailCall(HdcCall::GetPhyIdByIndex, DRV_ERROR_INNER_ERR, 1, 1);
    EXPECT_EQ(Oxa::IdeGetPhyDevList(&count, phy, 1124), -1);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "drvDeviceGetPhyIdByIndex devIds: 1 failed, err: 7"), 1);
}

TEST_F(DeviceTest, LogicalIdFromTheDriverDirectly)
{
    SetDevices(2, {0, 1});
    // 1124 is the highest physical id accepted; 1125 is turned away before the driver is called,
    // without an error record.
    velmar_hal::SetPhysicalId(1, 1124);
    uint32_t logId = 0;
    ASSERT_EQ(Oxa::OxaGetLogIdByPhyId(1124, &logId), 0);
    EXPECT_EQ(logId, 1U);
    EXPECT_EQ(Oxa::OxaGetLogIdByPhyId(1125, &logId), -1);
    EXPECT_EQ(Oxa::OxaGetLogIdByPhyId(0, nullptr), -1);
    EXPECT_EQ(velmar_hal::CallCount(HdcCall::GetIndexByPhyId), 1U) << "refusals never reach the driver";
    EXPECT_TRUE(hdc_test::OxaMessages(DLOG_ERROR).empty());
    // 300 is within range but belongs to no device, so here the driver answers, with error 1, and
    // that is logged.
    EXPECT_EQ(Oxa::OxaGetLogIdByPhyId(300, &logId), -1);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "drvDeviceGetIndexByPhyId devIds: 300 failed, err: 1"), 1);
}

TEST_F(DeviceTest, PlatformInfoTreatsNotSupportedAsNoAnswer)
{
    uint32_t info = 5;
    velmar_hal::SetAnswer(velmar_hal::Query::PlatformInfo, DRV_ERROR_NONE, 1);
    EXPECT_EQ(Oxa::DrvGetPlatformInfo(info), 0);
    EXPECT_EQ(info, 1U);
    // The 5 acts as a marker: not supported returns 0 yet leaves it untouched, so a caller must
    // initialise the variable to recognise a missing answer.
    info = 5;
    velmar_hal::SetAnswer(velmar_hal::Query::PlatformInfo, DRV_ERROR_NOT_SUPPORT, 1);
    EXPECT_EQ(Oxa::DrvGetPlatformInfo(info), 0);
    EXPECT_EQ(info, 5U);
    velmar_hal::SetAnswer(velmar_hal::Query::PlatformInfo, DRV_ERROR_INNER_ERR, 1);
    EXPECT_EQ(Oxa::DrvGetPlatformInfo(info), -1);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "Failed to drvGetPlatformInfo, ret=7"), 1);
}

TEST(VfIds, AreThirtyTwoToSixtyThree)
{
    // Both edges are tested from each side; the tracker's virtual function mode keeps to the same
    // range.
    EXPECT_FALSE(Oxa::CheckVfId(31));
    EXPECT_TRUE(Oxa::CheckVfId(32));
    EXPECT_TRUE(Oxa::CheckVfId(63));
    EXPECT_FALSE(Oxa::CheckVfId(64));
}

}  // namespace
