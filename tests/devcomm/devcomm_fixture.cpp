#include "devcomm_fixture.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "oxa_msg_proto_header.h"
#include "oxacore_api_opt.h"
#include "velmarlog/log.h"

void DevcommTest::SetUp()
{
    ChannelTest::SetUp();
    peer_ = std::make_unique<hdc_test::DevicePeer>([this](HDC_SESSION session, const devcomm_test::Bytes& bytes) {
        devcomm_test::PeerMsg msg;
        // An undecodable message fails the test and is neither stored nor passed to the script.
        if (!devcomm_test::DecodeMsg(bytes, &msg)) {
            ADD_FAILURE() << "the host sent a message of " << bytes.size() << " bytes";
            return;
        }
        {
            // The lock ends with this block, before the script runs, so a script can call Received
            // or AllReceived without locking the same mutex twice.
            std::lock_guard<std::mutex> lock(mutex_);
            received_.emplace_back(session, msg);
        }
        if (script_) {
            script_(session, msg);
        }
    });
}

void DevcommTest::TearDown()
{
    // The peer's callback uses this object's members, so the peer goes before the driver is
    // checked and reset.
    peer_.reset();
    ChannelTest::TearDown();
}

void DevcommTest::Send(HDC_SESSION session, const devcomm_test::PeerMsg& msg, uint32_t maxSegment)
{
    SendBytes(session, devcomm_test::EncodeMsg(msg), maxSegment);
}

void DevcommTest::SendBytes(HDC_SESSION session, const devcomm_test::Bytes& bytes, uint32_t maxSegment)
{
    hdc_test::DevicePeer::Reply(session, bytes, maxSegment);
}

std::vector<devcomm_test::PeerMsg> DevcommTest::Received(HDC_SESSION session) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<devcomm_test::PeerMsg> out;
    for (const auto& entry : received_) {
        if (entry.first == session) {
            out.push_back(entry.second);
        }
    }
    return out;
}

std::vector<devcomm_test::PeerMsg> DevcommTest::AllReceived() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<devcomm_test::PeerMsg> out;
    for (const auto& entry : received_) {
        out.push_back(entry.second);
    }
    return out;
}

bool DevcommTest::Logged(const std::string& text)
{
    for (int level : {DLOG_DEBUG, DLOG_INFO, DLOG_WARN, DLOG_ERROR}) {
        if (hdc_test::CountOxaMessages(level, text) > 0) {
            return true;
        }
    }
    return false;
}

void ProtoSessionTest::SetUp()
{
    DevcommTest::SetUp();
    ASSERT_EQ(Oxa::RegisterCommOpt(COMM_HDC), 0);
    session_ = OpenSession(0);
    ASSERT_NE(session_, nullptr);
    handle_ = CommHandle{COMM_HDC, reinterpret_cast<OptHandle>(session_), NR_COMPONENTS, 0, nullptr};
}

void ProtoSessionTest::TearDown()
{
    // Still null when SetUp stopped at an assertion before opening the session.
    if (session_ != nullptr) {
        CloseSession(session_);
    }
    DevcommTest::TearDown();
}

void LongLinkTest::TearDown()
{
    // Only the handle from the latest Open is destroyed here.
    if (handle_ != nullptr) {
        OxaDestroyCommHandle(handle_);
    }
    DevcommTest::TearDown();
}

OxaCommHandle LongLinkTest::Open(ComponentType comp)
{
    handle_ = OxaCreateCommHandle(HDC_SERVICE_TYPE_BBOX, 0, comp);
    return handle_;
}

HDC_SESSION SessionOf(OxaCommHandle handle)
{
    return reinterpret_cast<HDC_SESSION>(handle->session);
}

// One zeroed block holds the record with the value behind it; len counts the value bytes alone, so
// a 5-byte value gives len 5.
TlvRequest::TlvRequest(cmd_class type, int32_t devId, const std::string& value)
    : storage_(sizeof(TlvReqT) + value.size(), 0)
{
    req()->type = type;
    req()->dev_id = devId;
    req()->len = static_cast<int32_t>(value.size());
    std::memcpy(req()->value, value.data(), value.size());
}

TempFile::TempFile(const std::string& content)
{
    char name[] = "/tmp/devcomm_test_XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) {
        size_t at = 0;
        while (at < content.size()) {
            // write may take fewer bytes than asked, so the loop goes on from where it stopped.
            ssize_t put = write(fd, content.data() + at, content.size() - at);
            if (put <= 0) {
                break;
            }
            at += static_cast<size_t>(put);
        }
        close(fd);
    }
    // Copied after mkstemp, which replaces the X characters in name with the real ones.
    path_ = name;
}

TempFile::~TempFile()
{
    unlink(path_.c_str());
}

std::string TempFile::Content() const
{
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

devcomm_test::PeerMsg FileSlice(uint32_t totalLen, uint32_t offset, const std::string& bytes, uint16_t reqType,
                                uint16_t devId)
{
    devcomm_test::PeerMsg msg = devcomm_test::DataMsg(bytes, Oxa::MSG_STATUS_FILE_DATA);
    // The length of the whole file, not of this slice.
    msg.totalLen = totalLen;
    msg.offset = offset;
    msg.reqType = reqType;
    msg.devId = devId;
    return msg;
}

std::string PatternBytes(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        // i * 7 alone would repeat every 256 bytes; i / 251 breaks that. Byte 0 is 0, while byte
        // 256 is (1792 + 1) & 0xFF = 1.
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    }
    return bytes;
}
