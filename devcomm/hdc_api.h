#ifndef DEVCOMM_HDC_API_H
#define DEVCOMM_HDC_API_H

// The driver's host-device channel in the form the layer uses: clients, servers, sessions, whole
// messages written as packet trains and read back as one buffer, and session attributes.
// Results are 0 on success and -1 on failure unless stated. Buffers returned by reads come from
// IdeXmalloc; the caller frees them with IdeXfree.

#include <vector>

#include "hdc_packet.h"
#include "oxa_types.h"
#include "oxa_wait_limit.h"
#include "velmar_hal/driver.h"

namespace Oxa {

// Read results besides 0 and -1.
constexpr int HDC_READ_CLOSED = 1;
constexpr int HDC_READ_NO_DATA = 2;
// A message had started but was given up before its last packet (it trickled, or the caller's
// limit ended the wait); the rest of it is passed over by the next reads of the session.
constexpr int HDC_READ_CUT_OFF = 3;
constexpr int HDC_READ_TIMEOUT = 16;

OXA_EXPORT void* HdcClientCreate(drvHdcServiceType type);
OXA_EXPORT int HdcClientInit(void** client);
OXA_EXPORT int HdcClientDestroy(void* client);

OXA_EXPORT void* HdcServerCreate(int devId, drvHdcServiceType type);
OXA_EXPORT int HdcServerDestroy(void* server);
OXA_EXPORT void* HdcServerAccept(void* server);

OXA_EXPORT int HdcSessionConnect(int peerNode, int peerDevId, void* client, void** session);
OXA_EXPORT int HalHdcSessionConnect(int peerNode, int peerDevId, int hostPid, void* client, void** session);
OXA_EXPORT int HdcSessionClose(void* session);
OXA_EXPORT int HdcSessionDestroy(void* session);

OXA_EXPORT int HdcCapacity(uint32_t* maxSegment);

OXA_EXPORT int HdcSessionWrite(void* session, const void* buf, int len, int flag);
OXA_EXPORT int HdcWrite(void* session, const void* buf, int len);

// A packet buffer kept from one message to the next; grows, never zeroed.
class OXA_EXPORT HdcPacketBuffer {
public:
    HdcPacketBuffer() = default;
    HdcPacketBuffer(const HdcPacketBuffer&) = delete;
    HdcPacketBuffer& operator=(const HdcPacketBuffer&) = delete;
    ~HdcPacketBuffer();
    // At least `size` bytes, or NULL.
    char* Get(size_t size);

private:
    char* buf_ = nullptr;
    size_t size_ = 0;
};

// The buffer of a run of messages (the slices of one file) built right where the channel sends
// them from: room for a packet head in front of the message and for the padding behind it, so a
// message that fits one packet goes to the driver without a copy of ours.
class OXA_EXPORT HdcOutMsg {
public:
    // Room for messages of up to `capacity` bytes; Valid() tells whether the memory was there.
    explicit HdcOutMsg(uint32_t capacity);
    HdcOutMsg(const HdcOutMsg&) = delete;
    HdcOutMsg& operator=(const HdcOutMsg&) = delete;
    ~HdcOutMsg();

    bool Valid() const { return buf_ != nullptr; }
    // Where the message goes; no alignment beyond a byte's.
    char* Msg() { return buf_ + IDE_HDC_PAYLOAD_OFFSET; }
    // Writes the first `len` (1 .. capacity) bytes at Msg() as one message, with the results of
    // HdcSessionWrite and the same bytes on the channel.
    int Write(void* session, uint32_t len, int flag);

private:
    char* buf_;
    uint32_t capacity_;
    HdcPacketBuffer train_;  // for a message longer than one packet
};
OXA_EXPORT int HdcWriteNb(void* session, const void* buf, int len);

// flag 0 waits, 1 does not wait, 2 waits up to `timeout` ms for a message to start. Once it has
// started, each further packet is waited for up to 2000 ms (or the caller's wait when longer) and
// the whole message up to the caller's wait plus 2000 ms, at most 10 s; a message not whole by
// then is cut off. A packet refused, or a receive failing, in the middle of a message gives the
// message up as well. The rest of a message given up is passed over by the next reads, never
// handed out as a message, and is waited for as a message is: a rest that keeps coming without
// its last packet is cut off again (HDC_READ_CUT_OFF). Results: 0 with a new buffer and its
// length, HDC_READ_NO_DATA, HDC_READ_CLOSED, HDC_READ_CUT_OFF, HDC_READ_TIMEOUT, -1.
OXA_EXPORT int HdcSessionRead(void* session, void** buf, int* len, int flag, uint32_t timeout);
// Where the payload bytes of one message go while its packets come in, in order.
class OXA_EXPORT HdcMsgSink {
public:
    virtual ~HdcMsgSink() = default;
    // The next `len` (> 0) bytes of the message; false fails the read.
    virtual bool Take(const char* bytes, uint32_t len) = 0;
};

// HdcSessionRead into `sink` (session not NULL): the same flags and results; on 0 the sink took
// the whole message, at least one byte. A read that fails may have handed the sink a part of it;
// a sink that refuses a part fails the read (-1) and gives the message up. With a `limit` the
// read also ends there, before a message has started (HDC_READ_TIMEOUT) or inside one
// (HDC_READ_CUT_OFF); a blocking read then waits no longer than the limit either.
OXA_EXPORT int HdcSessionReadInto(void* session, int flag, uint32_t timeout, HdcMsgSink& sink,
                                  const WaitLimit* limit);

// Collects a message and hands it over as one IdeXmalloc buffer.
class OXA_EXPORT HdcJoinedMsg : public HdcMsgSink {
public:
    HdcJoinedMsg() = default;
    HdcJoinedMsg(const HdcJoinedMsg&) = delete;
    HdcJoinedMsg& operator=(const HdcJoinedMsg&) = delete;
    ~HdcJoinedMsg() override;

    bool Take(const char* bytes, uint32_t len) override;
    // The joined bytes and their length; what was collected is freed either way.
    int Hand(void** recvBuf, int* recvLen);

private:
    void Free();

    std::vector<IoVec> pieces_;
    uint64_t total_ = 0;
};

OXA_EXPORT int HdcRead(void* session, void** buf, int* len);
OXA_EXPORT int HdcReadNb(void* session, void** buf, int* len);
OXA_EXPORT int HdcReadTimeout(void* session, uint32_t timeout, void** buf, int* len);

OXA_EXPORT int IdeGetDevIdBySession(void* session, int* devId);
OXA_EXPORT int IdeGetRunEnvBySession(void* session, int* runEnv);
OXA_EXPORT int IdeGetVfIdBySession(void* session, int* vfId);
OXA_EXPORT int IdeGetPidBySession(void* session, int* pid);
OXA_EXPORT int IdeGetAttrBySession(void* session, int attr, int* value);

}  // namespace Oxa

#endif
