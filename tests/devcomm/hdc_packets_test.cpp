// Messages as packet trains over the driver stand-in: cutting, joining, malformed packets, and
// reads that wait for the rest of a message.
#include "channel_fixture.h"
#include "hdc_api.h"
#include "memory_utils.h"

#include <string>

namespace {

using hdc_test::Bytes;

// Ties a message size to the number of packets it must be cut into at one segment size. Twelve
// bytes of each segment are not payload, so the count is size over (segment - 12), rounded up: at
// segment 1024 a packet carries 1012 bytes, and 3 * 1012 + 5 = 3041 bytes take 4 packets.
struct TrainCase {
    uint32_t segment;
    size_t size;
    size_t packets;
};

// Built on ChannelTest, so that each case runs with the same fixture as the plain tests below.
class PacketTrainTest : public ChannelTest, public ::testing::WithParamInterface<TrainCase> {};

// Covers both directions with one message: the host cuts it and the peer joins the packets, then
// the peer sends it back cut at the same segment size and the host joins it.
TEST_P(PacketTrainTest, WrittenAsFullPacketsAndReadBackWhole)
{
    const TrainCase& c = GetParam();
    velmar_hal::SetSegmentSize(c.segment);
    hdc_test::DevicePeer peer;
    void* session = OpenSession();
    Bytes message = hdc_test::Pattern(c.size, static_cast<unsigned>(c.size));

    ASSERT_EQ(Oxa::HdcWrite(session, message.data(), static_cast<int>(message.size())), 0);

    std::vector<hdc_test::ParsedPacket> packets = peer.Packets(session);
    ASSERT_EQ(packets.size(), c.packets);
    for (size_t i = 0; i < packets.size(); ++i) {
        EXPECT_TRUE(packets[i].ok);
        EXPECT_EQ(packets[i].type, 0xB0U);
        EXPECT_EQ(packets[i].isLast, i + 1 == packets.size() ? 1 : 0) << "packet " << i;
        // Packets before the last must be full. The last one carries the remainder, 5 bytes for
        // the 3041 byte message, and is covered by the comparison of the joined message instead.
        if (i + 1 < packets.size()) {
            EXPECT_EQ(packets[i].len, c.segment - 12) << "packet " << i;
        }
    }
    ASSERT_EQ(peer.Messages(session).size(), 1U);
    EXPECT_EQ(peer.Messages(session)[0], message);

    hdc_test::DevicePeer::Reply(session, message, c.segment);
    void* buf = nullptr;
    int len = 0;
    ASSERT_EQ(Oxa::HdcRead(session, &buf, &len), 0);
    ASSERT_EQ(static_cast<size_t>(len), message.size());
    EXPECT_EQ(Bytes(static_cast<unsigned char*>(buf), static_cast<unsigned char*>(buf) + len), message);
    // A successful read hands out a buffer that the caller has to release, and only after the
    // comparison above has used it.
    Oxa::IdeXfree(buf);
    CloseSession(session);
}

// The sizes sit on both sides of a packet boundary. At segment 1024, 1012 bytes fill one packet
// and 1013 need two; at 1025 the payload grows by one, so 1013 fit again. With 4099 a packet holds
// 4087 bytes, and 10000 = 2 * 4087 + 1826 gives three.
INSTANTIATE_TEST_SUITE_P(Segments, PacketTrainTest,
                         ::testing::Values(TrainCase{1024, 1, 1}, TrainCase{1024, 1012, 1},
                                           TrainCase{1024, 1013, 2}, TrainCase{1024, 3 * 1012 + 5, 4},
                                           TrainCase{1025, 1013, 1}, TrainCase{1025, 1014, 2},
                                           TrainCase{4099, 10000, 3}, TrainCase{524288, 524276, 1},
                                           TrainCase{524288, 524277, 2}, TrainCase{524288, 1200000, 3}),
                         [](const ::testing::TestParamInfo<TrainCase>& info) {
                             // The segment has to be part of the name: 1013 bytes occur with 1024
                             // and with 1025, and gtest requires parameter names to be unique
                             // within a suite.
                             return "segment" + std::to_string(info.param.segment) + "_bytes" +
                                    std::to_string(info.param.size);
                         });

// A short last packet is not filled up to the segment size. Of 1500 bytes the first packet takes
// 1012 and is 1024 bytes long; the remaining 488 give a buffer of 500.
TEST_F(ChannelTest, PacketBuffersAreTheirPayloadPlusTwelveBytes)
{
    velmar_hal::SetSegmentSize(1024);
    void* session = OpenSession();
    Bytes message = hdc_test::Pattern(1500);
    ASSERT_EQ(Oxa::HdcWriteNb(session, message.data(), static_cast<int>(message.size())), 0);
    Bytes first;
    Bytes second;
    ASSERT_TRUE(velmar_hal::PeerRecv(session, &first, 0));
    ASSERT_TRUE(velmar_hal::PeerRecv(session, &second, 0));
    EXPECT_EQ(first.size(), 1024U);
    EXPECT_EQ(second.size(), 1500U - 1012U + 12U);
    // Checks each logged send, so the flag has to be on the second packet as well as on the first.
    for (const auto& rec : velmar_hal::CallLog()) {
        if (rec.call == velmar_hal::HdcCall::Send) {
            EXPECT_EQ(rec.args[0], 1) << "the no-wait flag reaches the driver";
        }
    }
    CloseSession(session);
}

// The accepted range includes both its ends: 1023 and 524289 lie one step outside, while
// PacketTrainTest sends successfully at 1024 and at 524288.
TEST_F(ChannelTest, SegmentOutsideItsRangeFailsEveryWriteBeforeSending)
{
    void* session = OpenSession();
    Bytes message = hdc_test::Pattern(100);
    for (uint32_t segment : {0U, 1023U, 524289U, 0xFFFFFFFFU}) {
        velmar_hal::SetSegmentSize(segment);
        EXPECT_EQ(Oxa::HdcWrite(session, message.data(), 100), -1) << segment;
        // The rejected value is part of the search text, so records from earlier rounds of the
        // loop do not disturb the count of one.
        EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "Get Hdc Capacity Segment Invaild: " + std::to_string(segment)),
                  1);
    }
    // The segment is checked before a message is allocated or sent, so a refused write leaves
    // nothing to release.
    EXPECT_EQ(velmar_hal::CallCount(velmar_hal::HdcCall::Send), 0U);
    EXPECT_EQ(velmar_hal::CallCount(velmar_hal::HdcCall::AllocMsg), 0U);
    CloseSession(session);
}

TEST_F(ChannelTest, WriteRefusesBadArgumentsWithoutTheDriver)
{
    void* session = OpenSession();
    char byte = 1;
    EXPECT_EQ(Oxa::HdcWrite(nullptr, &byte, 1), -1);
    EXPECT_EQ(Oxa::HdcWrite(session, nullptr, 1), -1);
    EXPECT_EQ(Oxa::HdcWrite(session, &byte, 0), -1);
    EXPECT_EQ(Oxa::HdcWriteNb(session, &byte, -5), -1);
    EXPECT_EQ(Oxa::HdcSessionWrite(session, &byte, -1, 0), -1);
    // Five calls are refused but this text is expected twice, so a refusal cannot be recognised by
    // this record alone.
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "len is invalid"), 2);
    // Arguments are judged before the segment size is asked for; a bad call costs no driver query.
    EXPECT_EQ(velmar_hal::CallCount(velmar_hal::HdcCall::GetCapacity), 0U);
    CloseSession(session);
}

// One message is spread over three receives, and the middle one brings four buffers. An empty
// buffer and a packet with no payload add nothing to the result and do not end the message; only
// the packet with "ij" is marked as the last.
TEST_F(ChannelTest, ReceivesJoinInArrivalOrderSkippingEmptyBuffers)
{
    void* session = OpenSession();
    velmar_hal::PeerSend(session, hdc_test::Packet(hdc_test::Text("abc"), false));
    // One receive with a NULL buffer, two packets and a packet without payload.
    velmar_hal::PeerSend(session, std::vector<Bytes>{{}, hdc_test::Packet(hdc_test::Text("de"), false),
                                                     hdc_test::Packet(hdc_test::Text("fgh"), false),
                                                     hdc_test::Packet({}, false)});
    velmar_hal::PeerSend(session, hdc_test::Packet(hdc_test::Text("ij"), true));
    void* buf = nullptr;
    int len = 0;
    ASSERT_EQ(Oxa::HdcReadNb(session, &buf, &len), 0);
    EXPECT_EQ(std::string(static_cast<char*>(buf), len), "abcdefghij");
    Oxa::IdeXfree(buf);
    CloseSession(session);
}

// A packet that breaks one rule of the format, with the suffix its test gets.
struct MalformedCase {
    const char* name;
    Bytes packet;
};

class MalformedPacketTest : public ChannelTest, public ::testing::WithParamInterface<MalformedCase> {};

// The bad packet arrives second, after the read has already collected a good part. The read must
// drop that part, leave the caller's pointer alone and stop there, so that the next read begins at
// the packet that follows.
TEST_P(MalformedPacketTest, FailsTheReadAndFreesWhatWasCollected)
{
    void* session = OpenSession();
    velmar_hal::PeerSend(session, hdc_test::Packet(hdc_test::Text("first part"), false));
    velmar_hal::PeerSend(session, GetParam().packet);
    velmar_hal::PeerSend(session, hdc_test::Packet(hdc_test::Text("next"), true));
    // A marker other than null tells an untouched pointer from one that was reset to null. It is
    // only compared, not dereferenced, before the second read replaces it.
    void* buf = reinterpret_cast<void*>(0x1);
    int len = 7;
    EXPECT_EQ(Oxa::HdcRead(session, &buf, &len), -1);
    EXPECT_EQ(buf, reinterpret_cast<void*>(0x1)) << "nothing handed out";
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "Hdc receive package error"), 1);
    EXPECT_EQ(velmar_hal::LiveCount(velmar_hal::Live::Messages), 0U);
    // The packets after the bad one still read as a message of their own.
    ASSERT_EQ(Oxa::HdcRead(session, &buf, &len), 0);
    EXPECT_EQ(std::string(static_cast<char*>(buf), len), "next");
    Oxa::IdeXfree(buf);
    CloseSession(session);
}

// Overwrites the first four bytes, which hold the payload length with the lowest byte first, and
// leaves the payload as it was: 5 becomes 05 00 00 00. The packet must have at least four bytes.
// It is taken by value, so the caller's copy keeps its true length.
Bytes WithLen(Bytes packet, uint32_t len)
{
    for (int i = 0; i < 4; ++i) {
        packet[i] = static_cast<unsigned char>(len >> (8 * i));
    }
    return packet;
}

// ShorterThanHeader has 11 bytes, one less than the 12 byte header. LenBeyondBuffer claims 5
// payload bytes where 4 arrived. HugeLen guards the arithmetic: 0xFFFFFFFF + 12 wraps to 11 in 32
// bits, so a check on such a sum would let it pass.
INSTANTIATE_TEST_SUITE_P(
    Packets, MalformedPacketTest,
    ::testing::Values(MalformedCase{"TypeB1", hdc_test::Packet(hdc_test::Text("x"), true, 0xB1)},
                      MalformedCase{"ShorterThanHeader", Bytes{5, 0, 0, 0, 0xB0, 0, 0, 0, 1, 'a', 'b'}},
                      MalformedCase{"LenBeyondBuffer", WithLen(hdc_test::Packet(hdc_test::Text("abcd"), true), 5)},
                      MalformedCase{"HugeLen", WithLen(hdc_test::Packet(hdc_test::Text("abcd"), true), 0xFFFFFFFFU)}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

// The packet itself is well formed and only the length reported for its buffer is wrong. Taken as
// an unsigned size, -16 would become a huge number, so it has to be refused before it is used as
// one.
TEST_F(ChannelTest, ANegativeBufferLengthFromTheDriverIsRefusedNotCopied)
{
    void* session = OpenSession();
    velmar_hal::PeerSend(session, hdc_test::Packet(hdc_test::Text("abcd"), true));
    velmar_hal::ForgeBufferLength(-16);
    void* buf = nullptr;
    int len = 0;
    EXPECT_EQ(Oxa::HdcRead(session, &buf, &len), -1);
    EXPECT_EQ(buf, nullptr);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "packet buffer of -16 bytes"), 1);
    CloseSession(session);
}

// Not waiting applies only until a message has begun. Once "head-" is in, the read stays with the
// message and polls for the rest, since returning early would split it.
TEST_F(ChannelTest, NonBlockingReadWaitsForTheRestOfAStartedMessage)
{
    void* session = OpenSession();
    velmar_hal::PeerSend(session, hdc_test::Packet(hdc_test::Text("head-"), false));
    velmar_hal::PeerHoldBack(session, 5);
    velmar_hal::PeerSend(session, hdc_test::Packet(hdc_test::Text("tail"), true));
    void* buf = nullptr;
    int len = 0;
    ASSERT_EQ(Oxa::HdcReadNb(session, &buf, &len), 0);
    EXPECT_EQ(std::string(static_cast<char*>(buf), len), "head-tail");
    // Five held back polls and five sleeps of 1: one sleep after each empty poll and none once the
    // tail is there.
    EXPECT_EQ(zqos_standin::Sleeps(), std::vector<uint32_t>(5, 1U));
    Oxa::IdeXfree(buf);
    CloseSession(session);
}

TEST_F(ChannelTest, NonBlockingReadGivesUpOnAMissingRestAfterABoundedWait)
{
    void* session = OpenSession();
    velmar_hal::PeerSend(session, hdc_test::Packet(hdc_test::Text("head-"), false));
    void* buf = nullptr;
    int len = 0;
    EXPECT_EQ(Oxa::HdcReadNb(session, &buf, &len), Oxa::HDC_READ_CUT_OFF);
    EXPECT_EQ(buf, nullptr);
    std::vector<uint32_t> sleeps = zqos_standin::Sleeps();
    // The bounds are loose on purpose of scale: they show that the read keeps polling and then
    // stops, without fixing the exact number of polls.
    EXPECT_GT(sleeps.size(), 100U);
    EXPECT_LT(sleeps.size(), 10000U);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "message cut off after 5 bytes: no further packet within 2000 ms"), 1);
    CloseSession(session);
}

// The caller's 30 limits the wait for the first packet only. After that the receive uses the fixed
// 2000 ms, so a short timeout does not cut a message that is already arriving.
TEST_F(ChannelTest, TimedReadWaitsLongerForTheRestOfAStartedMessageButNotForEver)
{
    void* session = OpenSession();
    velmar_hal::PeerSend(session, hdc_test::Packet(hdc_test::Text("head-"), false));
    void* buf = nullptr;
    int len = 0;
    EXPECT_EQ(Oxa::HdcReadTimeout(session, 30, &buf, &len), Oxa::HDC_READ_CUT_OFF);
    EXPECT_EQ(buf, nullptr);
    std::vector<long long> waits;
    for (const velmar_hal::CallRecord& call : velmar_hal::CallLog()) {
        if (call.call == velmar_hal::HdcCall::Recv) {
            // The wait is the last argument of a logged receive, as the full list {0, 2, 30} in
            // TimedReadPassesItsWaitAndAnswersTimeout shows.
            waits.push_back(call.args.back());
        }
    }
    EXPECT_EQ(waits, (std::vector<long long>{30, 2000}));
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "message cut off after 5 bytes: no further packet within 2000 ms"), 1);
    CloseSession(session);
}

// Counterpart of the cut off message: nothing has begun, so the answer is 2 without a single
// sleep.
TEST_F(ChannelTest, NonBlockingReadOfAnEmptySessionAnswersNoDataAtOnce)
{
    void* session = OpenSession();
    void* buf = nullptr;
    int len = 0;
    EXPECT_EQ(Oxa::HdcReadNb(session, &buf, &len), 2);
    EXPECT_TRUE(zqos_standin::Sleeps().empty());
    CloseSession(session);
}

// A close reads as 1, even with two packets of an unfinished message collected. The second read
// answers 1 again, so those packets are not offered later.
TEST_F(ChannelTest, SessionClosedInTheMiddleOfATrain)
{
    void* session = OpenSession();
    velmar_hal::PeerSend(session, hdc_test::Packet(hdc_test::Text("one"), false));
    velmar_hal::PeerSend(session, hdc_test::Packet(hdc_test::Text("two"), false));
    velmar_hal::PeerClose(session);
    void* buf = nullptr;
    int len = 0;
    EXPECT_EQ(Oxa::HdcRead(session, &buf, &len), 1);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_INFO, "Session is closed."), 1);
    EXPECT_EQ(Oxa::HdcReadNb(session, &buf, &len), 1);
    char byte = 0;
    EXPECT_EQ(Oxa::HdcWrite(session, &byte, 1), -1) << "a closed session takes no packets";
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "Hdc Send, error: 25"), 1);
    CloseSession(session);
}

// 5000 bytes at 1012 per packet would take five packets. The hook closes the session on the
// second, and a count that stays at 2 shows that the host sends no more after the failure.
TEST_F(ChannelTest, DeviceClosesWhileTheHostSendsATrain)
{
    velmar_hal::SetSegmentSize(1024);
    int seen = 0;
    velmar_hal::SetPeerHook([&seen](HDC_SESSION s, const Bytes&) {
        if (++seen == 2) {
            velmar_hal::PeerClose(s);
        }
    });
    void* session = OpenSession();
    Bytes message = hdc_test::Pattern(5000);
    EXPECT_EQ(Oxa::HdcWrite(session, message.data(), 5000), -1);
    EXPECT_EQ(seen, 2);
    CloseSession(session);
}

TEST_F(ChannelTest, TimedReadPassesItsWaitAndAnswersTimeout)
{
    void* session = OpenSession();
    void* buf = nullptr;
    int len = 0;
    EXPECT_EQ(Oxa::HdcReadTimeout(session, 30, &buf, &len), 16);
    std::vector<velmar_hal::CallRecord> log = velmar_hal::CallLog();
    auto recv = std::find_if(log.begin(), log.end(),
                             [](const velmar_hal::CallRecord& r) { return r.call == velmar_hal::HdcCall::Recv; });
    ASSERT_NE(recv, log.end());
    EXPECT_EQ(recv->args, (std::vector<long long>{0, 2, 30}));
    CloseSession(session);
}

// Null arguments are refused before a receive message is allocated, so these early returns have
// nothing to free.
TEST_F(ChannelTest, ReadRefusesNullArguments)
{
    void* session = OpenSession();
    void* buf = nullptr;
    int len = 0;
    EXPECT_EQ(Oxa::HdcRead(nullptr, &buf, &len), -1);
    EXPECT_EQ(Oxa::HdcRead(session, nullptr, &len), -1);
    EXPECT_EQ(Oxa::HdcReadNb(session, &buf, nullptr), -1);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "recv_buf is nullptr"), 1);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "recv_len is nullptr"), 1);
    EXPECT_EQ(velmar_hal::CallCount(velmar_hal::HdcCall::AllocMsg), 0U);
    CloseSession(session);
}

}  // namespace
