// Receiving on a long link when the device's packets come late, split oddly or announce more than
// the caller can take.
#include <malloc.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ostream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "devcomm_fixture.h"
#include "oxa_msg_proto.h"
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

// Bytes the process has allocated now, in the heap and in blocks of their own.
size_t InUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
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
    // The rest of the refused message is passed over: the next one arrives whole.
    len = static_cast<uint32_t>(storage.size());
    EXPECT_EQ(OxaRecvMsg(handle_, &buf, &len, 5000), 0);
    EXPECT_EQ(std::string(storage.data(), len), "next");
    device.join();
    EXPECT_LT(peak - before, size_t{4} << 20) << "the host held the refused message";
}

// A device that sends one message of `payloadLen` bytes, announced whole in its header, packet
// by packet, each once the host took the one before, until the host is done with it; meanwhile
// it notes the host's memory. Nothing of the message is held on the device side beyond the packet
// on its way.
class AnnouncingDevice {
public:
    AnnouncingDevice(HDC_SESSION session, const devcomm_test::PeerMsg& header, uint32_t payloadLen)
        : before_(InUse()), peak_(before_), thread_([this, session, header, payloadLen] { Run(session, header, payloadLen); })
    {
    }
    ~AnnouncingDevice() { Done(); }

    // The host is done: the device stops; the most the host held above what it held before.
    size_t Done()
    {
        done_.store(true, std::memory_order_release);
        if (thread_.joinable()) {
            thread_.join();
        }
        return peak_ - before_;
    }

private:
    void Run(HDC_SESSION session, devcomm_test::PeerMsg header, uint32_t payloadLen)
    {
        constexpr size_t kRoom = 524288 - 12;
        header.sliceLen = payloadLen;
        header.totalLen = payloadLen;
        Bytes first = devcomm_test::EncodeMsg(header);
        const uint64_t total = uint64_t{payloadLen} + first.size();
        first.resize(kRoom, 'p');
        for (uint64_t at = 0; at < total && !done_.load(std::memory_order_acquire); at += kRoom) {
            const size_t size = static_cast<size_t>(std::min<uint64_t>(kRoom, total - at));
            const unsigned long taken = velmar_hal::CallCount(HdcCall::Recv);
            Bytes payload = at == 0 ? first : Bytes(size, 'p');
            payload.resize(size);
            if (!velmar_hal::PeerSend(session, hdc_test::Packet(payload, at + size == total))) {
                return;
            }
            while (velmar_hal::CallCount(HdcCall::Recv) <= taken && !done_.load(std::memory_order_acquire)) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            peak_ = std::max(peak_, InUse());
        }
    }

    std::atomic<bool> done_{false};
    size_t before_;
    size_t peak_;
    std::thread thread_;
};

constexpr uint32_t k128MiB = 128u << 20;

struct AnnouncedCase {
    const char* name;
    devcomm_test::PeerMsg header;
    // Runs the receive on the test's session (or a one-shot request of its own); its result.
    std::function<int(const CommHandle& handle, const std::string& dir)> receive;
    int result;
};

void PrintTo(const AnnouncedCase& c, std::ostream* os)
{
    *os << c.name;
}

devcomm_test::PeerMsg SliceHeader()
{
    devcomm_test::PeerMsg msg;
    msg.status = Oxa::MSG_STATUS_FILE_DATA;
    return msg;
}

// Real sleeps: the host polls for each packet as long as it would for a device that is slow.
class AnnouncedLength : public ProtoSessionTest, public testing::WithParamInterface<AnnouncedCase> {
protected:
    void SetUp() override
    {
        ProtoSessionTest::SetUp();
        zqos_standin::SetInstantSleep(false);
    }
};

TEST_P(AnnouncedLength, OfAHugeMessageIsRefusedBeforeItIsKept)
{
    const AnnouncedCase& c = GetParam();
    char dir[] = "/tmp/devcomm_announced_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::unique_ptr<AnnouncingDevice> device;
    // A one-shot request gets the message in answer on its own session.
    OnMessage([&device, &c](HDC_SESSION session, const devcomm_test::PeerMsg&) {
        device = std::make_unique<AnnouncingDevice>(session, c.header, k128MiB);
    });
    if (c.name != std::string("OneShotReply")) {
        device = std::make_unique<AnnouncingDevice>(reinterpret_cast<HDC_SESSION>(session_), c.header, k128MiB);
    }
    EXPECT_EQ(c.receive(handle_, dir), c.result);
    ASSERT_NE(device, nullptr);
    EXPECT_LT(device->Done(), size_t{4} << 20) << "the host held the announced message";
    EXPECT_TRUE(Logged("above the"));
    std::string command = std::string("rm -rf ") + dir;
    ASSERT_EQ(system(command.c_str()), 0);
}

int OneShot(const CommHandle&, const std::string&)
{
    TlvRequest request(IDE_TRACE_REQ, 0, "x");
    std::vector<char> result(1024);
    return OxaSendMsgAndGetResultByType(HDC_SERVICE_TYPE_BBOX, request.req(), result.data(), 1024);
}

int NamedFile(const CommHandle& handle, const std::string& dir)
{
    std::string name;
    return Oxa::OxaMsgProto::RecvNamedFile(handle, dir, name);
}

int FileSlice(const CommHandle& handle, const std::string& dir)
{
    int fd = open((dir + "/slices").c_str(), O_WRONLY | O_CREAT, 0600);
    int ret = Oxa::OxaMsgProto::RecvFile(handle, fd);
    close(fd);
    return ret;
}

INSTANTIATE_TEST_SUITE_P(
    Receives, AnnouncedLength,
    testing::Values(AnnouncedCase{"OneShotReply", DataMsg(""), OneShot, -1},
                    AnnouncedCase{"NameOfANamedTransfer", DataMsg(""), NamedFile, Oxa::PROTO_PATH_ERROR},
                    AnnouncedCase{"FileSlice", SliceHeader(), FileSlice, Oxa::PROTO_MALFORMED}),
    [](const testing::TestParamInfo<AnnouncedCase>& info) { return std::string(info.param.name); });

}  // namespace
