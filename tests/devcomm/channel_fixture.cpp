/*
 * Opens and closes the client and session of a test as a pair; the session is closed first, since
 * it was connected through that client.
 */
#include "channel_fixture.h"

#include "hdc_api.h"

void* ChannelTest::OpenSession(int devId)
{
    client_ = Oxa::HdcClientCreate(HDC_SERVICE_TYPE_BBOX);
    EXPECT_NE(client_, nullptr);
    void* session = nullptr;
    EXPECT_EQ(Oxa::HdcSessionConnect(0, devId, client_, &session), 0);
    EXPECT_NE(session, nullptr);
    return session;
}

void ChannelTest::CloseSession(void* session)
{
    EXPECT_EQ(Oxa::HdcSessionClose(session), 0);
    EXPECT_EQ(Oxa::HdcClientDestroy(client_), 0);
    client_ = nullptr;
}
