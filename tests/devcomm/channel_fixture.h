#ifndef TESTS_DEVCOMM_CHANNEL_FIXTURE_H
#define TESTS_DEVCOMM_CHANNEL_FIXTURE_H

// A fresh driver stand-in, empty log and instant sleeps for each test; at the end every driver
// object the test opened must be closed again.

#include "hdc_peer.h"
#include "velmar_hal/hdc_control.h"
#include "velmarlog/log.h"
#include "velmarlog/log_control.h"
#include "zqos/zqos_control.h"

#include <gtest/gtest.h>

class ChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        velmar_hal::ResetHdc();
        velmarlog::ClearRecords();
        zqos_standin::SetInstantSleep(true);
        zqos_standin::ClearSleeps();
    }

    void TearDown() override
    {
        EXPECT_EQ(hdc_test::OpenDriverObjects(), "") << "driver objects left open";
        velmar_hal::ResetHdc();
        zqos_standin::SetInstantSleep(false);
    }

    // A connected session on device `devId` with its own client; both closed by CloseSession.
    void* OpenSession(int devId = 0);
    void CloseSession(void* session);

    void* client_ = nullptr;
};

#endif
