#ifndef DEVCOMM_OXACORE_API_H
#define DEVCOMM_OXACORE_API_H

// The device communication layer's C interface: long links (communication handles) and one-shot
// requests by channel service over the host-device channel, and the records and numbers that
// cross it.

#include <stddef.h>
#include <stdint.h>

#include "oxa_types.h"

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
