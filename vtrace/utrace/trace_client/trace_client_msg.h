#ifndef VTRACE_UTRACE_TRACE_CLIENT_TRACE_CLIENT_MSG_H
#define VTRACE_UTRACE_TRACE_CLIENT_TRACE_CLIENT_MSG_H

// The messages the trace client exchanges with a device, little endian, each the payload of one
// data message of the device communication layer: hello (both ways, as a one-shot request), start
// (on the long link), end (a one-shot request from the host; on the long link from the device) and
// the device's event messages, whose data goes into event files.

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <chrono>

#include "utrace/recorder/trace_recorder.h"
#include "utrace/trace_types.h"

#define TRACE_MSG_HELLO 1U
#define TRACE_MSG_START 2U
#define TRACE_MSG_EVENT 3U
#define TRACE_MSG_END 4U
#define TRACE_HELLO_MAGIC 0xC327U
#define TRACE_HELLO_VERSION 1U
#define TRACE_EVENT_NAME_LEN 32U
#define TRACE_EVENT_TIME_LEN 29U
#define TRACE_EVENT_HEAD_LEN 116U
#define TRACE_EVENT_DATA_LEN 524288U
#define TRACE_RECV_BUF_LEN (TRACE_EVENT_HEAD_LEN + TRACE_EVENT_DATA_LEN)
#define TRACE_REPLY_LEN 1024U
// The event writer's descriptor while it passes over the rest of an event that lost a piece, up to
// its last piece: no file is open.
#define TRACE_EVENT_FD_LOST (-2)

typedef struct {
    uint8_t msgType;
    uint8_t reserve1[3];
    uint16_t magic;
    uint16_t version;
    uint64_t featureFlag;
    uint8_t reserve2[32];
} TraceHelloMsg;

typedef struct {
    uint8_t msgType;
    uint8_t reserve1[3];
    int32_t timeout;
    uint8_t reserve2[24];
} TraceStartMsg;

typedef struct {
    uint8_t msgType;
    uint8_t reserve[31];
} TraceEndMsg;

typedef struct {
    uint8_t msgType;
    uint8_t eventType;
    uint8_t seqFlag;
    uint8_t reserve1;
    int32_t devId;
    int32_t pid;
    uint32_t sequence;
    char eventName[TRACE_EVENT_NAME_LEN];
    char eventTime[TRACE_EVENT_TIME_LEN];
    uint8_t reserve[35];
    uint32_t bufLen;
} TraceEventMsgHead;

static_assert(sizeof(TraceHelloMsg) == 48 && offsetof(TraceHelloMsg, magic) == 4 &&
                  offsetof(TraceHelloMsg, version) == 6 && offsetof(TraceHelloMsg, featureFlag) == 8 &&
                  offsetof(TraceHelloMsg, reserve2) == 16,
              "hello message layout");
static_assert(sizeof(TraceStartMsg) == 32 && offsetof(TraceStartMsg, timeout) == 4, "start message layout");
static_assert(sizeof(TraceEndMsg) == 32, "end message layout");
static_assert(sizeof(TraceEventMsgHead) == TRACE_EVENT_HEAD_LEN && offsetof(TraceEventMsgHead, seqFlag) == 2 &&
                  offsetof(TraceEventMsgHead, pid) == 8 && offsetof(TraceEventMsgHead, eventName) == 16 &&
                  offsetof(TraceEventMsgHead, eventTime) == 48 && offsetof(TraceEventMsgHead, reserve) == 77 &&
                  offsetof(TraceEventMsgHead, bufLen) == 112,
              "event message header layout");

// An event message as the host reads it. Name and time are copied out with a terminator, as the
// device need not send one.
typedef struct {
    char eventName[TRACE_EVENT_NAME_LEN + 1];
    char eventTime[TRACE_EVENT_TIME_LEN + 1];
    const char* buf;
    uint32_t bufLen;
    int32_t devPid;
    bool endFlag;
} TraceMsgInfo;

// What a receive on the long link brought: a message, nothing (an expired wait, an empty, refused
// or cut off message, a failed receive), or a closed session, after which the link must be opened
// again.
enum class TraceRecvResult { kMessage, kNothing, kBroken };

// The client's calls are C++ functions: the exported names carry their parameter types.
TRACE_EXPORT TraStatus VtraceClientCreatePacket(int32_t devId, const char* value, uint32_t valueLen, void** buf,
                                                uint32_t* bufLen);
// The hello as host and device send it.
TRACE_EXPORT TraceHelloMsg VtraceClientHelloMsg();
TRACE_EXPORT TraStatus VtraceClientCheckHelloMsg(const TraceHelloMsg* msg, uint32_t len);
TRACE_EXPORT TraStatus VtraceClientSendHello(int32_t devId);
// The hello, whose wait for the device's reply also ends once `*stop` reads true (NULL: never).
TraStatus VtraceClientSendHelloUntil(int32_t devId, const std::atomic<bool>* stop);
TRACE_EXPORT TraStatus VtraceClientSendEnd(int32_t devId);
TRACE_EXPORT TraStatus VtraceClientCreateLongLink(int32_t devId, int32_t timeout, void** handle);
TRACE_EXPORT bool VtraceClientIsHandleValid(void* handle);
// One message into *data (capacity *len on entry, its length on return): 0, or -1 for anything
// else, an empty message or an expired wait included.
TRACE_EXPORT TraStatus VtraceClientRecv(void* handle, char** data, uint32_t* len, int32_t timeout);
// The same receive, telling a closed session from anything else; it also ends at `until`, before
// a message has started and inside one (time_point::max(): no end of its own).
TraceRecvResult VtraceClientRecvLink(void* handle, char** data, uint32_t* len, int32_t timeout,
                                     std::chrono::steady_clock::time_point until);
TRACE_EXPORT void VtraceClientReleaseHandle(void** handle);
TRACE_EXPORT bool VtraceClientIsEventMsg(const char* data, uint32_t len);
TRACE_EXPORT bool VtraceClientIsEndMsg(const char* data, uint32_t len);
TRACE_EXPORT TraStatus VtraceClientParseEventMsg(const char* data, uint32_t len, TraceMsgInfo* info);
// Writes one event message's data into the current event file `*fd` (-1 none) in the current
// directory `*dir` (NULL none), opening them first when there are none; a last piece closes the
// file and forgets the directory. Both belong to the receive loop and persist between calls. Data
// that does not land whole is logged once for its event, whose file keeps the whole pieces before
// it (none: no file), and *fd is TRACE_EVENT_FD_LOST until the event's last piece.
TRACE_EXPORT void VtraceClientWriteEventLog(const char* data, uint32_t len, int32_t* fd, const TraceDirInfo** dir);
// The same writer for the receive loop of device `devId`, which its records name.
void VtraceClientWriteDeviceEventLog(int32_t devId, const char* data, uint32_t len, int32_t* fd,
                                     const TraceDirInfo** dir);
// Closes the file and forgets the directory the writer holds.
void VtraceClientCloseEventLog(int32_t* fd, const TraceDirInfo** dir);

#endif
