// Without a driver in the process the channel functions stay unbound: calls fail, never crash.
#include "hdc_api.h"
#include "velmarlog/log.h"
#include "velmarlog/log_control.h"

#include <gtest/gtest.h>

namespace {

// Checks that wrapper calls return their failure values and that client creation and the capacity
// query each log the missing driver function once, counted by CountErrors as error records
// containing a text.
int CountErrors(const std::string& part)
{
    int count = 0;
    for (const velmarlog::Record& r : velmarlog::Records()) {
        count += r.level == DLOG_ERROR && r.text.find(part) != std::string::npos ? 1 : 0;
    }
    return count;
}

TEST(UnboundDriver, ChannelCallsFailWithARecord)
{
    velmarlog::ClearRecords();
    EXPECT_EQ(Oxa::HdcClientCreate(HDC_SERVICE_TYPE_BBOX), nullptr);
    EXPECT_EQ(CountErrors("driver function drvHdcClientCreate is not loaded"), 1);
    uint32_t segment = 0;
    EXPECT_EQ(Oxa::HdcCapacity(&segment), -1);
    EXPECT_EQ(CountErrors("driver function drvHdcGetCapacity is not loaded"), 1);
    int value = 0;
    // The address is no real session, but being non-null it does not test the null-session
    // refusal.
    EXPECT_EQ(Oxa::IdeGetAttrBySession(reinterpret_cast<void*>(0x10), 0, &value), -1);
}

}  // namespace
