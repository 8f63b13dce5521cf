#ifndef DEVCOMM_OXA_MSG_PROTO_HEADER_H
#define DEVCOMM_OXA_MSG_PROTO_HEADER_H

// The message header of the device communication layer and the checks a received message must
// pass before any of its lengths is used. Everything here is plain arithmetic on bytes.

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace Oxa {

constexpr uint16_t OXA_PROTO_MAGIC_VALUE = 0xC396;
constexpr uint8_t OXA_PROTO_VERSION = 0x10;
// Largest payload of one file-data message.
constexpr uint32_t MAX_PROTO_FILE_BUFFER_SIZE = 512000;
// An event file above this size draws a warning.
constexpr uint32_t MAX_DEV_FILE_SIZE = 4096;

enum MsgType : uint16_t {
    MSG_TYPE_DATA = 0,
    MSG_TYPE_CTRL = 1,
};

enum MsgStatus : uint16_t {
    MSG_STATUS_FILE_DATA = 3,
    MSG_STATUS_DATA = 6,        // a request or data message; in a control message: accepted
    MSG_STATUS_REFUSED = 11,    // in a control message: refused or stopped
    MSG_STATUS_LONG_LINK = 12,  // first message of a long link
};

// Result codes below the C interface.
enum ProtoCode : int {
    PROTO_OK = 0,
    PROTO_MALFORMED = 1,
    PROTO_FILE_WRITE_ERROR = 3,
    PROTO_PATH_ERROR = 4,
    PROTO_BAD_INPUT = 5,
    PROTO_NOT_BUILT = 8,
    PROTO_CHANNEL_ERROR = 10,
    PROTO_DIR_ERROR = 11,
    PROTO_PEER_REFUSED = 16,
    PROTO_READ_TIMEOUT = 17,
    // Internal only; the C interface and the class's own operations tell them as 1 and 10.
    PROTO_MSG_CUT_OFF = 18,     // a message started but was given up before its end
    PROTO_SESSION_CLOSED = 19,  // the session was closed, by the peer or the channel
};

// The code of the C interface for an internal one: a message cut off is a malformed message, a
// closed session a channel failure; the others are the same.
int InterfaceCode(int code);

// Wire header, little endian; the payload follows it directly.
struct MsgProto {
    uint16_t magic;
    uint8_t version;
    uint8_t reserved;
    uint16_t reqType;
    uint16_t devId;
    uint32_t totalLen;
    uint32_t sliceLen;
    uint32_t offset;
    uint16_t msgType;
    uint16_t status;
};

constexpr uint32_t MSG_HEADER_LEN = 24;
static_assert(sizeof(MsgProto) == MSG_HEADER_LEN, "message header is 24 bytes");
static_assert(offsetof(MsgProto, magic) == 0 && offsetof(MsgProto, version) == 2 &&
                  offsetof(MsgProto, reserved) == 3 && offsetof(MsgProto, reqType) == 4 &&
                  offsetof(MsgProto, devId) == 6 && offsetof(MsgProto, totalLen) == 8 &&
                  offsetof(MsgProto, sliceLen) == 12 && offsetof(MsgProto, offset) == 16 &&
                  offsetof(MsgProto, msgType) == 20 && offsetof(MsgProto, status) == 22,
              "message header layout");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the header is read in place as little endian");

// Largest payload for which payload plus header still fits in 32 bits.
constexpr uint32_t MAX_MSG_PAYLOAD_LEN = UINT32_MAX - MSG_HEADER_LEN;

inline uint8_t* MsgPayload(MsgProto* msg)
{
    return reinterpret_cast<uint8_t*>(msg) + MSG_HEADER_LEN;
}
inline const uint8_t* MsgPayload(const MsgProto* msg)
{
    return reinterpret_cast<const uint8_t*>(msg) + MSG_HEADER_LEN;
}

// Sets magic, version and reserved.
void StampMsgHeader(MsgProto& msg);

// Checks what arrived in one received message of `len` bytes against its header. On PROTO_OK the
// header lies in the first 24 bytes and `header` points at it.
//   HeaderOnly: at least a header with our magic and version (control answers).
//   Exact:      also exactly sliceLen payload bytes after it (a message read as text).
//   AtLeast:    also at least sliceLen payload bytes after it (file slices).
enum class MsgFit { HeaderOnly, Exact, AtLeast };
int CheckReceivedMsg(const void* buf, int64_t len, MsgFit fit, const MsgProto** header);

// Progress of one received file transfer; a slice is accepted only where the previous one ended.
struct FileRecvProgress {
    bool started = false;
    uint32_t totalLen = 0;
    uint64_t received = 0;
};
// Checks one file-data slice (its header already passed CheckReceivedMsg) and advances `progress`;
// `complete` is set by the slice that ends the transfer.
int AcceptFileSlice(FileRecvProgress& progress, const MsgProto& slice, bool& complete);

// The reply that ends a one-shot exchange; a reply that begins with it ends the exchange too.
constexpr const char HDC_END_MSG[] = "###[HDC_MSG]hdc_end_msg_used_by_framework###";
constexpr size_t HDC_END_MSG_LEN = sizeof(HDC_END_MSG) - 1;
static_assert(HDC_END_MSG_LEN == 44, "end marker is 44 characters");
bool IsEndMsg(const std::string& reply);

}  // namespace Oxa

#endif
