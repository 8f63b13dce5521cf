// Receiving on a long link when the device's packets come late, split oddly or announce more than
// the caller can take.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "devcomm_fixture.h"
#include "oxacore_api.h"

namespace {

using devcomm_test::DataMsg;
using devcomm_test::EncodeMsg;
using velmar_hal::Bytes;
using velmar_hal::HdcCall;

// The payload of one message as the device cuts it, packet by packet.
std::vector<Bytes> TrainOf(const std::string& payload, uint32_t maxSegment)
{
    return hdc_test::Train(EncodeMsg(DataMsg(payload)), maxSegment);
}

TEST_F(LongLinkTest, TimedReceiveKeepsAMessageWhoseRestComesAfterItsWait)
{
    velmar_hal::SetSegmentSize(1024);
    ASSERT_NE(Open(), nullptr);
    const std::string late = PatternBytes(2000);
    std::vector<Bytes> packets = TrainOf(late, 1024);
    ASSERT_EQ(packets.size(), 2u);
    HDC_SESSION session = SessionOf(handle_);
    std::thread device([&] {
        velmar_hal::PeerSend(session, packets[0]);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        velmar_hal::PeerSend(session, packets[1]);
        for (const Bytes& packet : TrainOf("next", 1024)) {
            velmar_hal::PeerSend(session, packet);
        }
    });
    std::vector<char> storage(4096);
    char* buf = storage.data();
    uint32_t len = static_cast<uint32_t>(storage.size());
    EXPECT_EQ(OxaRecvMsg(handle_, &buf, &len, 50), 0);
    EXPECT_EQ(std::string(storage.data(), len), late);
    len = static_cast<uint32_t>(storage.size());
    EXPECT_EQ(OxaRecvMsg(handle_, &buf, &len, 50), 0);
    EXPECT_EQ(std::string(storage.data(), len), "next");
    device.join();
}

TEST_F(LongLinkTest, HeaderSplitAcrossPacketsStillLandsInTheCallersBuffer)
{
    ASSERT_NE(Open(), nullptr);
    const std::string payload = PatternBytes(100);
    Bytes message = EncodeMsg(DataMsg(payload));
    // Packets of 7 bytes: the header spans four of them, and so does every other boundary.
    std::vector<Bytes> buffers;
    for (size_t at = 0; at < message.size(); at += 7) {
        size_t end = std::min(message.size(), at + 7);
        buffers.push_back(hdc_test::Packet(Bytes(message.begin() + at, message.begin() + end), end == message.size()));
    }
    velmar_hal::PeerSend(SessionOf(handle_), buffers);
    std::vector<char> storage(100);
    char* buf = storage.data();
    uint32_t len = 100;
    EXPECT_EQ(OxaRecvMsg(handle_, &buf, &len, 0), 0);
    EXPECT_EQ(std::string(storage.data(), len), payload);
}

// Bytes the process has allocated now.
size_t InUse()
{
    return mallinfo2().uordblks;
}

TEST_F(LongLinkTest, MessageLongerThanTheCallerTakesIsNeverAssembled)
{
    ASSERT_NE(Open(), nullptr);
    HDC_SESSION session = SessionOf(handle_);
    std::vector<Bytes> packets = TrainOf(PatternBytes(32u << 20), 524288);
    std::vector<Bytes> next = TrainOf("next", 524288);
    const size_t before = InUse();
    size_t peak = before;
    // The device sends a packet only once the host took the one before, and looks at the host's
    // memory meanwhile.
    std::thread device([&] {
        const unsigned long start = velmar_hal::CallCount(HdcCall::Recv);
        for (size_t i = 0; i < packets.size(); ++i) {
            velmar_hal::PeerSend(session, packets[i]);
            while (velmar_hal::CallCount(HdcCall::Recv) <= start + i) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            peak = std::max(peak, InUse());
        }
        velmar_hal::PeerSend(session, next);
    });
    std::vector<char> storage(524404);
    char* buf = storage.data();
    uint32_t len = static_cast<uint32_t>(storage.size());
    EXPECT_EQ(OxaRecvMsg(handle_, &buf, &len, 5000), -1);
    EXPECT_EQ(len, 0u);
    EXPECT_TRUE(Logged("memcpy_s failed, result=34."));
    device.join();
    EXPECT_LT(peak - before, size_t{4} << 20) << "the host held the refused message";
    // The refused message was read to its end: the next one arrives whole.
    len = static_cast<uint32_t>(storage.size());
    EXPECT_EQ(OxaRecvMsg(handle_, &buf, &len, 5000), 0);
    EXPECT_EQ(std::string(storage.data(), len), "next");
}

}  // namespace
