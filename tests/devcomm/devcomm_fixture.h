#ifndef TESTS_DEVCOMM_DEVCOMM_FIXTURE_H
#define TESTS_DEVCOMM_DEVCOMM_FIXTURE_H

// The channel fixture with a device that speaks the message protocol: it decodes what the host
// sends, keeps it per session, and answers as the test scripts it.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "channel_fixture.h"
#include "hdc_peer.h"
#include "oxacore_api.h"
#include "proto_msg.h"

class DevcommTest : public ChannelTest {
protected:
    // Runs inside the host's send for every whole message it sent.
    using Script = std::function<void(HDC_SESSION session, const devcomm_test::PeerMsg& msg)>;

    void SetUp() override;
    void TearDown() override;

    void OnMessage(Script script) { script_ = std::move(script); }
    // The device sends `msg`, cut into packets of `maxSegment` bytes, one receive per packet.
    static void Send(HDC_SESSION session, const devcomm_test::PeerMsg& msg, uint32_t maxSegment = 524288);
    static void SendBytes(HDC_SESSION session, const devcomm_test::Bytes& bytes, uint32_t maxSegment = 524288);

    // What the host sent, decoded: on one session, and on all sessions in arrival order.
    std::vector<devcomm_test::PeerMsg> Received(HDC_SESSION session) const;
    std::vector<devcomm_test::PeerMsg> AllReceived() const;
    // The packets the host sent on one session, as they travelled.
    std::vector<hdc_test::ParsedPacket> Packets(HDC_SESSION session) const { return peer_->Packets(session); }

    // True when a record of the layer at any level holds `text`.
    static bool Logged(const std::string& text);

private:
    Script script_;
    // The device side runs on whichever thread sends.
    mutable std::mutex mutex_;
    std::vector<std::pair<HDC_SESSION, devcomm_test::PeerMsg>> received_;
    std::unique_ptr<hdc_test::DevicePeer> peer_;
};

// One session to device 0 with the channel option registered, and the handle the layer builds
// for such a session.
class ProtoSessionTest : public DevcommTest {
protected:
    void SetUp() override;
    void TearDown() override;

    void* session_ = nullptr;
    CommHandle handle_{};
};

// A long link to device 0 opened by the test, destroyed at its end.
class LongLinkTest : public DevcommTest {
protected:
    void TearDown() override;
    OxaCommHandle Open(ComponentType comp = COMPONENT_TRACE);

    OxaCommHandle handle_ = nullptr;
};

HDC_SESSION SessionOf(OxaCommHandle handle);

// A request record with its value bytes behind it.
class TlvRequest {
public:
    TlvRequest(cmd_class type, int32_t devId, const std::string& value);
    TlvReqT* req() { return reinterpret_cast<TlvReqT*>(storage_.data()); }

private:
    std::vector<unsigned char> storage_;
};

// A temporary file that is removed again.
class TempFile {
public:
    explicit TempFile(const std::string& content = "");
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& Path() const { return path_; }
    std::string Content() const;

private:
    std::string path_;
};

// A file-data message as a sender puts it on the wire.
devcomm_test::PeerMsg FileSlice(uint32_t totalLen, uint32_t offset, const std::string& bytes,
                                uint16_t reqType = IDE_SEND_FILE_REQ, uint16_t devId = 0);

// `size` bytes of a pattern in which a misplaced slice shows.
std::string PatternBytes(size_t size);

#endif
