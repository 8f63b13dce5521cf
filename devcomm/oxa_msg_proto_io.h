#ifndef DEVCOMM_OXA_MSG_PROTO_IO_H
#define DEVCOMM_OXA_MSG_PROTO_IO_H

// Whole messages in and out through the communication-option registry.

#include <stdint.h>

#include <string>
#include <utility>

#include "hdc_api.h"
#include "oxa_msg_proto_header.h"
#include "oxa_wait_limit.h"
#include "oxacore_api.h"

namespace Oxa {

// Most bytes of an OS error text in a record.
constexpr uint32_t MAX_ERRSTR_LEN = 128;

// The text of the calling thread's last OS error, taken at construction.
struct OsErrorText {
    char text[MAX_ERRSTR_LEN];
    OsErrorText();
};

// Writes header and sliceLen payload bytes, blocking; the registry's result.
int WriteMsg(const CommHandle& handle, const MsgProto& msg);
// Writes the first `len` bytes of `out`, blocking, with the registry's results for a channel
// handle; the message is built in place, so it goes out without being copied by us first.
int WriteInPlace(const CommHandle& handle, HdcOutMsg& out, uint32_t len);

// One message as a receive takes it: the header apart, and no more than a limit, set before
// anything arrives, of its payload, kept in the caller's buffer or in a string of its own. A
// payload that runs past the limit is refused there, after the limit's worth was kept, and the
// rest of the message is passed over by the channel: a length the device announces never makes
// the host hold more than the caller takes. What the message must be is `fit` (see
// CheckReceivedMsg): Exact, a message read as text, also not file data; AtLeast, a file slice
// (bytes behind its payload are not kept); HeaderOnly, an answer (no payload kept).
class BoundedMsg : public HdcMsgSink {
public:
    // At most `limit` payload bytes, in Payload().
    BoundedMsg(MsgFit fit, uint32_t limit);
    // At most `limit` payload bytes, at `dest` (NULL: none).
    BoundedMsg(MsgFit fit, char* dest, uint32_t limit);

    bool Take(const char* bytes, uint32_t len) override;
    // After the message was taken whole: PROTO_OK when it is what `fit` asks, else PROTO_MALFORMED.
    int Check() const;
    // True once the sink refused the message (a bad header, more than announced, or Overlong()).
    bool Refused() const { return refused_; }
    // The payload ran past the limit.
    bool Overlong() const { return overlong_; }
    const MsgProto& Header() const { return *reinterpret_cast<const MsgProto*>(header_); }
    const std::string& Payload() const { return payload_; }
    std::string TakePayload() { return std::move(payload_); }

private:
    bool Refuse();
    bool TakePayload(const char* bytes, uint32_t len);

    MsgFit fit_;
    char* dest_;
    bool own_;
    uint32_t limit_;
    alignas(MsgProto) unsigned char header_[MSG_HEADER_LEN] = {};
    uint64_t seen_ = 0;
    std::string payload_;
    bool refused_ = false;
    bool overlong_ = false;
};

// The registry's read flag for a receive on `handle`: its timeout when set, else the poll.
int ReadFlagOf(const CommHandle& handle);
// Reads one message from the handle's channel session into `msg`, waiting as the registry's read
// `flag` says (0 waits, 1 polls, 2 and more wait that many ms for a message to start) and never
// past `limit` (NULL: none). PROTO_OK: the message is whole and passed msg.Check();
// PROTO_MALFORMED: refused (msg.Overlong() tells a payload past the limit); PROTO_READ_TIMEOUT:
// nothing came within a timed wait or the limit; PROTO_MSG_CUT_OFF: a message started but was
// given up; PROTO_SESSION_CLOSED; PROTO_CHANNEL_ERROR: the poll found nothing, or the read failed.
int RecvMsg(const CommHandle& handle, int flag, const WaitLimit* limit, BoundedMsg& msg);

}  // namespace Oxa

#endif
