#ifndef DEVCOMM_OXACORE_API_H
#define DEVCOMM_OXACORE_API_H

// The device communication layer's C interface: long links (communication handles) and one-shot
// requests by channel service over the host-device channel, and the records and numbers that
// cross it.

#include <stddef.h>
#include <stdint.h>

#include "oxa_types.h"
#include "velmar_hal/driver.h"

#ifdef __cplusplus
extern "C" {
#endif

// Request classes: in tlv_req.type and in the message header's reqType.
typedef enum {
    IDE_EXEC_COMMAND_REQ = 0,
    IDE_SEND_FILE_REQ = 1,
    IDE_DEBUG_REQ = 2,
    IDE_BBOX_REQ = 3,
    IDE_LOG_BACKHAUL_REQ = 4,
    IDE_PROFILING_REQ = 5,
    IDE_OME_DUMP_REQ = 6,
    IDE_FILE_SYNC_REQ = 7,
    IDE_EXEC_API_REQ = 8,
    IDE_EXEC_HOSTCMD_REQ = 9,
    IDE_DETECT_REQ = 10,
    IDE_FILE_GET_REQ = 11,
    IDE_NV_REQ = 12,
    IDE_DUMP_REQ = 13,
    IDE_FILE_GETD_REQ = 14,
    IDE_LOG_LEVEL_REQ = 15,
    IDE_TRACE_REQ = 16,
    IDE_ZONREPORT_REQ = 17,
    IDE_INVALID_REQ = 18,
    NR_IDE_CMD_CLASS = 19,
} cmd_class;

// A one-shot request: only `len` bytes of `value` travel; `type` and `dev_id` steer the message
// and the connection.
typedef struct tlv_req {
    cmd_class type;
    int32_t dev_id;
    int32_t len;
    char value[];
} TlvReqT;
typedef TlvReqT* IdeTlvReq;

// Opens a long link for `comp` to device `devId`; the device has had the link's first message
// when the handle comes back. NULL on any failure, with nothing left open.
OXA_EXPORT OxaCommHandle OxaCreateCommHandle(drvHdcServiceType service, int32_t devId, ComponentType comp);
// 0 for a handle with a session, else -1.
OXA_EXPORT int32_t OxaIsCommHandleValid(OxaCommHandle handle);
// Closes the session and the client and frees the handle.
OXA_EXPORT void OxaDestroyCommHandle(OxaCommHandle handle);

// One data message with the component's request class, or with `cmd`: 0 or -1.
OXA_EXPORT int32_t OxaSendMsg(OxaCommHandle handle, const char* data, uint32_t len);
OXA_EXPORT int32_t OxaSendMsgByHandle(OxaCommHandle handle, cmd_class cmd, const char* data, uint32_t len);

// One message's payload into *buf; *len is the capacity on entry and the payload length on
// return (0 on every result but 0). 0 copied; 2 empty message; -1 bad arguments or no room;
// 1 malformed message, 10 channel failure, 17 timed wait expired. `timeout` in ms, 0 and 1 the
// poll of about 10 s; it stays in the handle for later receives.
OXA_EXPORT int32_t OxaRecvMsg(OxaCommHandle handle, char** buf, uint32_t* len, uint32_t timeout);

// One-shot requests to req->dev_id on `service`: 0; -1 for bad arguments, no client or session,
// or a reply longer than `resultLen`; 8 or 10 when the request could not be built or written; with
// a result buffer also 1, 10 or 17 from reading the replies. Each reply overwrites `result` from
// its start until the end message arrives; no terminating zero is added.
OXA_EXPORT int32_t OxaSendMsgAndGetResultByType(drvHdcServiceType service, const TlvReqT* req, char* result,
                                                uint32_t resultLen);
OXA_EXPORT int32_t OxaSendMsgAndNoResultByType(drvHdcServiceType service, const TlvReqT* req);

// Sends the destination name (with its zero byte), then the file: `flag` 0 as one event-file
// message, any other value in slices. 0 or -1.
OXA_EXPORT int32_t OxaSendFileByHandle(OxaCommHandle handle, cmd_class cmd, const char* srcPath,
                                       const char* dstName, int32_t flag);
// Session attribute `attr` (0 device id, 2 run environment, 3 vf id, 5 peer process id): 0 or -1.
OXA_EXPORT int32_t OxaGetAttrByCommHandle(OxaCommHandle handle, int32_t attr, int32_t* value);

#ifdef __cplusplus
static_assert(sizeof(cmd_class) == 4 && sizeof(OptType) == 4 && sizeof(ComponentType) == 4,
              "the interface's enumerations are 32-bit");
static_assert(sizeof(TlvReqT) == 12 && offsetof(TlvReqT, type) == 0 && offsetof(TlvReqT, dev_id) == 4 &&
                  offsetof(TlvReqT, len) == 8 && offsetof(TlvReqT, value) == 12,
              "request record layout");
static_assert(offsetof(CommHandle, type) == 0 && offsetof(CommHandle, session) == sizeof(void*) &&
                  offsetof(CommHandle, comp) == 2 * sizeof(void*) &&
                  offsetof(CommHandle, timeout) == 2 * sizeof(void*) + 4 &&
                  offsetof(CommHandle, client) == 2 * sizeof(void*) + 8 && sizeof(CommHandle) == 4 * sizeof(void*),
              "handle layout");
}
#endif

#endif
