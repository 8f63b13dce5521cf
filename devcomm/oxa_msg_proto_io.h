#ifndef DEVCOMM_OXA_MSG_PROTO_IO_H
#define DEVCOMM_OXA_MSG_PROTO_IO_H

// Whole messages in and out through the communication-option registry.

#include <stdint.h>

#include <string>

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

// One received message; its buffer is freed with the object.
struct ReceivedMsg {
    void* buf = nullptr;
    int len = 0;
    ReceivedMsg() = default;
    ReceivedMsg(const ReceivedMsg&) = delete;
    ReceivedMsg& operator=(const ReceivedMsg&) = delete;
    ~ReceivedMsg();
};

// Writes header and sliceLen payload bytes, blocking; the registry's result.
int WriteMsg(const CommHandle& handle, const MsgProto& msg);
// Writes the first `len` bytes of `out`, blocking, with the registry's results for a channel
// handle; the message is built in place, so it goes out without being copied by us first.
int WriteInPlace(const CommHandle& handle, HdcOutMsg& out, uint32_t len);
// Reads one message with the registry's read `flag`: PROTO_OK with a buffer of a positive length,
// PROTO_READ_TIMEOUT when the timed wait expired, PROTO_CHANNEL_ERROR when nothing came.
int ReadMsg(const CommHandle& handle, int flag, ReceivedMsg& out);
// Reads one message from a channel session with the option's poll, which also ends at `limit`:
// PROTO_OK with a buffer of a positive length, PROTO_CHANNEL_ERROR when nothing came.
int PollMsgWithin(void* session, const WaitLimit& limit, ReceivedMsg& out);
// The payload of a received data or control message as text: PROTO_OK or PROTO_MALFORMED.
int TakeStringMsg(const ReceivedMsg& received, std::string& out);
// Reads one data or control message, waiting as the handle's timeout says, for a caller's buffer
// of `capacity` payload bytes at `dest` (NULL: none). The payload goes straight into `dest` when
// the header announces no more than fits; a longer message is read to its end but not kept, so
// the link stays in step. On PROTO_OK `payloadLen` is the announced payload length; the bytes are
// in `dest` only when it fits. Otherwise the codes of GetStringMsgData; `dest` may then hold a
// part of the message.
int RecvPayloadInto(const CommHandle& handle, char* dest, uint32_t capacity, uint32_t& payloadLen);

}  // namespace Oxa

#endif
