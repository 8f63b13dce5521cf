/*
 * Sends files from the host to a scripted device and receives them back over one session. Sending
 * tests hand a descriptor to OxaMsgProto and then compare what the device recorded: slice lengths,
 * offsets, totals and raw packets. Receiving tests queue the slices first and call RecvFile
 * afterwards, then check its return value, the file content and the control message sent in
 * answer. The device's record grows within a test, so later checks look at its last entry or allow
 * for the earlier ones.
 */
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "devcomm_fixture.h"
#include "oxa_msg_proto.h"

namespace {

using devcomm_test::Bytes;
using devcomm_test::CtrlMsg;
using devcomm_test::PayloadOf;
using devcomm_test::PeerMsg;
using Oxa::OxaMsgProto;

// Adds a device that answers finished transfers, and a receive into a temporary file, to the
// session fixture.
class FileTransferTest : public ProtoSessionTest {
protected:
    // The device answers a transfer with `status` once its last slice arrived.
    void AnswerTransfers(uint16_t status)
    {
        // The last slice is the one whose end meets the total: for 512001 bytes, offset 512000
        // plus length 1. An empty file qualifies with its only slice, as 0 + 0 equals 0. Messages
        // with another status get no answer.
        OnMessage([status](HDC_SESSION session, const PeerMsg& msg) {
            if (msg.status == Oxa::MSG_STATUS_FILE_DATA && msg.offset + msg.sliceLen == msg.totalLen) {
                Send(session, CtrlMsg(status, msg.reqType, msg.devId));
            }
        });
    }

    // Truncates the file first, so the content checked later comes from this call alone. The
    // result is kept until the descriptor is closed, because RecvFile is given a descriptor that
    // the caller still owns here.
    int Receive(const TempFile& into)
    {
        int fd = open(into.Path().c_str(), O_WRONLY | O_TRUNC);
        int ret = OxaMsgProto::RecvFile(handle_, fd);
        close(fd);
        return ret;
    }
};

// A file size with the slice lengths it must be sent in, in order. An empty file still takes one
// slice, of length 0.
struct SizeCase {
    size_t size;
    std::vector<uint32_t> slices;
};

// gtest finds this overload by the argument's type and uses it to describe the parameter in its
// output.
void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.size << " bytes";
}

class SlicedFileRoundTrip : public FileTransferTest, public testing::WithParamInterface<SizeCase> {};

// Sends a file, checks how it was sliced, then feeds the very same slices back to the receiver.
// Sender and receiver therefore have to agree on the format, not just each with the test.
TEST_P(SlicedFileRoundTrip, SlicesAtTheLimitAndComesBackWhole)
{
    const SizeCase& c = GetParam();
    const std::string content = PatternBytes(c.size);
    TempFile source(content);
    AnswerTransfers(Oxa::MSG_STATUS_DATA);
    int fd = open(source.Path().c_str(), O_RDONLY);
    ASSERT_EQ(OxaMsgProto::SendFile(handle_, IDE_SEND_FILE_REQ, 9, fd), 0);
    close(fd);

    std::vector<PeerMsg> sent = Received(session_);
    ASSERT_EQ(sent.size(), c.slices.size());
    // Recomputes where each slice must start from the lengths before it; for 1024001 bytes that is
    // 0, 512000 and 1024000.
    uint32_t offset = 0;
    std::string joined;
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].sliceLen, c.slices[i]) << "slice " << i;
        EXPECT_EQ(sent[i].offset, offset) << "slice " << i;
        // Each slice repeats the size of the whole file, not what is left of it.
        EXPECT_EQ(sent[i].totalLen, c.size);
        EXPECT_EQ(sent[i].status, Oxa::MSG_STATUS_FILE_DATA);
        EXPECT_EQ(sent[i].devId, 9);
        EXPECT_EQ(sent[i].reqType, IDE_SEND_FILE_REQ);
        offset += sent[i].sliceLen;
        joined += PayloadOf(sent[i]);
    }
    EXPECT_EQ(joined, content);

    // The same slices sent back are written whole and answered once.
    for (const PeerMsg& slice : sent) {
        Send(session_, slice);
    }
    // Removes the answering hook before the host receives, so that the device only records from
    // here on.
    OnMessage(nullptr);
    TempFile received;
    EXPECT_EQ(Receive(received), 0);
    EXPECT_EQ(received.Content(), content);
    std::vector<PeerMsg> answers = Received(session_);
    // The record still holds the slices sent earlier, hence one more than their number: the whole
    // transfer gets a single answer, not one for each slice.
    ASSERT_EQ(answers.size(), sent.size() + 1);
    EXPECT_EQ(answers.back().msgType, Oxa::MSG_TYPE_CTRL);
    EXPECT_EQ(answers.back().status, Oxa::MSG_STATUS_DATA);
    EXPECT_EQ(answers.back().devId, 9);
}

// 512000 bytes are the limit of a slice, so one byte more opens a second slice of length 1.
INSTANTIATE_TEST_SUITE_P(Sizes, SlicedFileRoundTrip,
                         testing::Values(SizeCase{0, {0}}, SizeCase{1, {1}}, SizeCase{512000, {512000}},
                                         SizeCase{512001, {512000, 1}},
                                         SizeCase{1024001, {512000, 512000, 1}}),
                         [](const testing::TestParamInfo<SizeCase>& info) { return "bytes" + std::to_string(info.param.size); });

// The parameter is the segment size, which decides where a message is cut into packets.
class FileOnTheWire : public FileTransferTest, public testing::WithParamInterface<uint32_t> {};

// Every packet of a transfer or a message, padding included, is what the sender has always put on the wire.
TEST_P(FileOnTheWire, PacketsAsTheSenderBuildsThem)
{
    velmar_hal::SetSegmentSize(GetParam());
    AnswerTransfers(Oxa::MSG_STATUS_DATA);
    // Three slices, one slice and an empty file; 1024777 bytes give slices of 512000, 512000 and
    // 777.
    for (size_t size : {size_t{2 * 512000 + 777}, size_t{5000}, size_t{0}}) {
        TempFile source(PatternBytes(size));
        int fd = open(source.Path().c_str(), O_RDONLY);
        ASSERT_EQ(OxaMsgProto::SendFile(handle_, IDE_SEND_FILE_REQ, 3, fd), 0);
        // Uses the descriptor that SendFile has just read from, without rewinding it.
        ASSERT_EQ(OxaMsgProto::SendEventFile(handle_, IDE_TRACE_REQ, 4, fd), 0);
        close(fd);
        // The added one keeps the message from being empty when the file is: sizes 0 and 5000 give
        // 1 and 2501 bytes.
        const std::string data = PatternBytes(size / 2 + 1);
        ASSERT_EQ(OxaMsgProto::SendMsgData(handle_, IDE_DEBUG_REQ, Oxa::MSG_STATUS_DATA, data.data(),
                                           static_cast<uint32_t>(data.size())),
                  0);
    }
    std::vector<Bytes> expected;
    // Encodes the parsed messages again and cuts them with the test's own helpers. The contents
    // come from what was sent, so this comparison is about layout, padding and packet borders;
    // contents are checked by the round trip above.
    for (const PeerMsg& msg : Received(session_)) {
        for (Bytes& packet : hdc_test::SentTrain(devcomm_test::EncodeMsg(msg), GetParam())) {
            expected.push_back(std::move(packet));
        }
    }
    std::vector<Bytes> sent;
    for (const hdc_test::ParsedPacket& packet : Packets(session_)) {
        sent.push_back(packet.raw);
    }
    // Stops on a difference in number, because the loop indexes both lists by the same position.
    ASSERT_EQ(sent.size(), expected.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        // Compares inside EXPECT_TRUE so that a mismatch reports the packet's position instead of
        // printing buffers of up to 524288 bytes.
        EXPECT_TRUE(sent[i] == expected[i]) << "packet " << i << " of " << sent.size();
    }
}

INSTANTIATE_TEST_SUITE_P(Segments, FileOnTheWire, testing::Values(1024u, 32768u, 524288u),
                         [](const testing::TestParamInfo<uint32_t>& info) {
                             return "segment" + std::to_string(info.param);
                         });

// An event file is not continued in further messages: one of 600000 bytes is cut to
// MAX_PROTO_FILE_BUFFER_SIZE and the rest stays unsent, with a return value of 0.
TEST_F(FileTransferTest, EventFileGoesInOneMessageOfAtMostOneSlice)
{
    AnswerTransfers(Oxa::MSG_STATUS_DATA);
    for (size_t size : {size_t{5000}, size_t{600000}}) {
        const std::string content = PatternBytes(size);
        TempFile source(content);
        int fd = open(source.Path().c_str(), O_RDONLY);
        lseek(fd, 100, SEEK_SET);  // read from the start whatever the position
        // Cleared in each round, so the second size cannot pass on the record left by the first.
        velmarlog::ClearRecords();
        EXPECT_EQ(OxaMsgProto::SendEventFile(handle_, IDE_TRACE_REQ, 0, fd), 0);
        close(fd);
        EXPECT_TRUE(Logged("the size has exceeded the maximum size of the dev file"));
        std::vector<PeerMsg> sent = Received(session_);
        ASSERT_FALSE(sent.empty());
        const size_t expected = size < Oxa::MAX_PROTO_FILE_BUFFER_SIZE ? size : Oxa::MAX_PROTO_FILE_BUFFER_SIZE;
        EXPECT_EQ(sent.back().sliceLen, expected);
        // The total is the length after the cut, not the size of the file. That is why the
        // receiver below accepts the single slice as a complete transfer.
        EXPECT_EQ(sent.back().totalLen, expected);
        EXPECT_EQ(PayloadOf(sent.back()), content.substr(0, expected));
        // Sent back, it is received as a whole transfer of one slice.
        Send(session_, sent.back());
        TempFile received;
        EXPECT_EQ(Receive(received), 0);
        EXPECT_EQ(received.Content(), content.substr(0, expected));
    }
}

TEST_F(FileTransferTest, SenderFailures)
{
    EXPECT_EQ(OxaMsgProto::SendFile(handle_, IDE_SEND_FILE_REQ, 0, -1), Oxa::PROTO_BAD_INPUT);
    EXPECT_EQ(OxaMsgProto::SendEventFile(handle_, IDE_SEND_FILE_REQ, 0, -1), Oxa::PROTO_BAD_INPUT);

    // A pipe cannot seek, so the size of what it holds cannot be found and the send fails before a
    // slice is built.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    EXPECT_EQ(OxaMsgProto::SendFile(handle_, IDE_SEND_FILE_REQ, 0, pipeFds[0]), Oxa::PROTO_MALFORMED);
    EXPECT_TRUE(Logged("lseek end failed"));
    close(pipeFds[0]);
    close(pipeFds[1]);

    // A size the 32-bit total cannot describe is refused before anything goes out.
    TempFile huge;
    // Extends the file to 4294967296 bytes without writing data. That is one more than 32 bits can
    // hold and would turn into a total of 0.
    ASSERT_EQ(truncate(huge.Path().c_str(), static_cast<off_t>(1) << 32), 0);
    int hugeFd = open(huge.Path().c_str(), O_RDONLY);
    EXPECT_EQ(OxaMsgProto::SendFile(handle_, IDE_SEND_FILE_REQ, 0, hugeFd), Oxa::PROTO_BAD_INPUT);
    close(hugeFd);
    // Covers the failures so far together: none of them let a message reach the device.
    EXPECT_TRUE(Received(session_).empty());

    TempFile source(PatternBytes(700000));
    int fd = open(source.Path().c_str(), O_RDONLY);
    velmar_hal::FailCall(velmar_hal::HdcCall::Send, DRV_ERROR_INNER_ERR, 1, 0);
    EXPECT_EQ(OxaMsgProto::SendFile(handle_, IDE_SEND_FILE_REQ, 0, fd), Oxa::PROTO_CHANNEL_ERROR);
    EXPECT_TRUE(Logged("hand shake failed ret -1, please check server is alive"));

    // Neither a silent peer nor a refusal after every byte went out makes the send fail.
    EXPECT_EQ(OxaMsgProto::SendFile(handle_, IDE_SEND_FILE_REQ, 0, fd), 0);
    AnswerTransfers(Oxa::MSG_STATUS_REFUSED);
    EXPECT_EQ(OxaMsgProto::SendFile(handle_, IDE_SEND_FILE_REQ, 0, fd), 0);
    close(fd);
}

// Messages queued for one receive and its outcome. The written text is what the file holds
// afterwards, also when the receive fails, and answered says whether the host replies.
struct RecvCase {
    const char* name;
    std::vector<PeerMsg> arriving;
    int expected;
    std::string written;
    bool answered;
};

void PrintTo(const RecvCase& c, std::ostream* os)
{
    *os << c.name;
}

// Works on its own copy, so the slice passed in keeps its valid magic.
PeerMsg BadMagic(PeerMsg msg)
{
    msg.magic = 0x0000;
    return msg;
}

// Drops payload bytes but leaves the length fields, so the slice announces more than it carries.
// The number must not exceed the payload size, as the subtraction is unsigned.
PeerMsg ShortBy(PeerMsg msg, size_t bytes)
{
    msg.payload.resize(msg.payload.size() - bytes);
    return msg;
}

class FileReceive : public FileTransferTest, public testing::WithParamInterface<RecvCase> {};

// Receives from a queue filled in advance, so the order of the messages in the case is the order
// of arrival.
TEST_P(FileReceive, WritesOnlyAWholeTransferAsSuccess)
{
    const RecvCase& c = GetParam();
    for (const PeerMsg& msg : c.arriving) {
        Send(session_, msg);
    }
    TempFile received;
    EXPECT_EQ(Receive(received), c.expected);
    EXPECT_EQ(received.Content(), c.written);
    std::vector<PeerMsg> answers = Received(session_);
    ASSERT_EQ(answers.size(), c.answered ? 1u : 0u);
    if (c.answered) {
        EXPECT_EQ(answers[0].msgType, Oxa::MSG_TYPE_CTRL);
        EXPECT_EQ(answers[0].status, Oxa::MSG_STATUS_DATA);
        // These two values come from the slices, so the cases that expect an answer build theirs
        // with IDE_FILE_SYNC_REQ and device 4.
        EXPECT_EQ(answers[0].reqType, IDE_FILE_SYNC_REQ);
        EXPECT_EQ(answers[0].devId, 4);
    }
}

// A slice must start where the previous one ended and stay within the total: after "abcd" offsets
// 8 and 0 both fail, and 4 + 3 = 7 exceeds 6. An empty slice is valid only for an empty file.
// Slices written before the fault stay in the file, since RecvFile does not undo them. The stop
// message counts as success only before the first slice.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileReceive,
    testing::Values(
        RecvCase{"twoSlices",
                 {FileSlice(10, 0, "abcdef", IDE_FILE_SYNC_REQ, 4), FileSlice(10, 6, "ghij", IDE_FILE_SYNC_REQ, 4)},
                 0, "abcdefghij", true},
        RecvCase{"emptyFile", {FileSlice(0, 0, "", IDE_FILE_SYNC_REQ, 4)}, 0, "", true},
        RecvCase{"stopBeforeAnySlice", {CtrlMsg(11)}, 0, "", false},
        RecvCase{"stopAfterASlice", {FileSlice(10, 0, "abcd"), CtrlMsg(11)}, 1, "abcd", false},
        RecvCase{"skippedSlice", {FileSlice(12, 0, "abcd"), FileSlice(12, 8, "ijkl")}, 1, "abcd", false},
        RecvCase{"repeatedSlice", {FileSlice(12, 0, "abcd"), FileSlice(12, 0, "abcd")}, 1, "abcd", false},
        RecvCase{"sliceBeyondTotal", {FileSlice(6, 0, "abcd"), FileSlice(6, 4, "efg")}, 1, "abcd", false},
        RecvCase{"sliceLongerThanArrived", {ShortBy(FileSlice(10, 0, "abcdefghij"), 3)}, 1, "", false},
        RecvCase{"badMagic", {BadMagic(FileSlice(4, 0, "abcd"))}, 1, "", false},
        RecvCase{"emptySliceOfAFile", {FileSlice(10, 0, ""), FileSlice(10, 0, "abcdefghij")}, 1, "", false},
        RecvCase{"emptySliceAfterData", {FileSlice(10, 0, "abcd"), FileSlice(10, 4, "")}, 1, "abcd", false},
        RecvCase{"nothingArrives", {}, Oxa::PROTO_CHANNEL_ERROR, "", false}),
    [](const testing::TestParamInfo<RecvCase>& info) { return std::string(info.param.name); });

TEST_F(FileTransferTest, ReceiverFailures)
{
    EXPECT_EQ(OxaMsgProto::RecvFile(handle_, -1), Oxa::PROTO_BAD_INPUT);

    Send(session_, FileSlice(4, 0, "abcd"));
    // A descriptor that is open but not for writing gets past the check for -1 and makes the write
    // itself fail.
    int readOnly = open("/dev/null", O_RDONLY);
    EXPECT_EQ(OxaMsgProto::RecvFile(handle_, readOnly), Oxa::PROTO_MALFORMED);
    EXPECT_TRUE(Logged("write file failed : info ["));
    close(readOnly);

    Send(session_, FileSlice(4, 0, "abcd"));
    // The file arrives, but the answer cannot be sent. The sender would not learn of the success,
    // so the receive reports a channel error.
    velmar_hal::FailCall(velmar_hal::HdcCall::Send, DRV_ERROR_INNER_ERR);
    TempFile received;
    EXPECT_EQ(Receive(received), Oxa::PROTO_CHANNEL_ERROR);
    EXPECT_TRUE(Logged("send response exception"));
}

}  // namespace
