// Sessions used from several threads at once, each with a device thread of its own.
#include "channel_fixture.h"
#include "hdc_api.h"
#include "memory_utils.h"

#include <thread>

namespace {

using hdc_test::Bytes;

// Echoes every whole message of `session` back until the host closes it.
void EchoDevice(HDC_SESSION session, uint32_t segment)
{
    Bytes message;
    Bytes packet;
    while (velmar_hal::PeerRecv(session, &packet, 5000)) {
        hdc_test::ParsedPacket p = hdc_test::Parse(packet);
        // A message longer than the segment arrives as several packets, so payloads are collected
        // until one is marked last.
        message.insert(message.end(), p.payload.begin(), p.payload.end());
        if (p.isLast == 1) {
            hdc_test::DevicePeer::Reply(session, message, segment);
            // Without this the next reply would start with the bytes of the previous message.
            message.clear();
        }
    }
}

TEST_F(ChannelTest, ConcurrentSessionsEachGetTheirOwnMessagesBack)
{
    constexpr uint32_t kSegment = 1024;
    constexpr int kSessions = 4;
    constexpr int kMessages = 20;
    velmar_hal::SetSegmentSize(kSegment);
    std::vector<void*> clients(kSessions);
    std::vector<void*> sessions(kSessions);
    std::vector<std::thread> devices;
    for (int i = 0; i < kSessions; ++i) {
        clients[i] = Oxa::HdcClientCreate(HDC_SERVICE_TYPE_BBOX);
        // The device thread gets the same handle the host uses, since both ends share it.
        ASSERT_EQ(Oxa::HdcSessionConnect(0, i, clients[i], &sessions[i]), 0);
        devices.emplace_back(EchoDevice, sessions[i], kSegment);
    }
    // Each host thread writes only its own element and the vector never grows meanwhile, so no
    // lock is needed; the values are read after the joins.
    std::vector<int> mismatches(kSessions, 0);
    std::vector<std::thread> hosts;
    for (int i = 0; i < kSessions; ++i) {
        hosts.emplace_back([&, i] {
            for (int m = 0; m < kMessages; ++m) {
                // Sizes run from 100 bytes, which fit one segment, to 19043 at m = 19, which need
                // many. The seeds differ for every session and message, so a mixed-up reply shows.
                Bytes message = hdc_test::Pattern(100 + 997 * m, static_cast<unsigned>(i * 100 + m));
                void* buf = nullptr;
                int len = 0;
                // The order matters: buf and len are compared only after the read succeeded.
                bool same = Oxa::HdcWrite(sessions[i], message.data(), static_cast<int>(message.size())) == 0 &&
                            Oxa::HdcRead(sessions[i], &buf, &len) == 0 &&
                            Bytes(static_cast<unsigned char*>(buf), static_cast<unsigned char*>(buf) + len) == message;
                mismatches[i] += same ? 0 : 1;
                Oxa::IdeXfree(buf);
            }
        });
    }
    for (auto& t : hosts) {
        t.join();
    }
    for (int i = 0; i < kSessions; ++i) {
        EXPECT_EQ(mismatches[i], 0) << "session " << i;
        // Closing ends the echo loops, so it must come before the device threads are joined.
        EXPECT_EQ(Oxa::HdcSessionClose(sessions[i]), 0);
        EXPECT_EQ(Oxa::HdcClientDestroy(clients[i]), 0);
    }
    for (auto& t : devices) {
        t.join();
    }
}

}  // namespace
