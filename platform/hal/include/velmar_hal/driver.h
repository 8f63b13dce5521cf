/*
 * Declares a C interface in which functions return a status and hand results back through pointer
 * arguments. Channel calls work on handles: clients and servers lead to sessions, and messages
 * carry buffers over a session. The epoll calls report channel events as bit masks. C linkage
 * keeps the function names the same for C and C++ callers.
 */
#ifndef VELMAR_HAL_DRIVER_H
#define VELMAR_HAL_DRIVER_H

// The accelerator driver library: platform and device queries, and the host-device channel.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Success is zero, so any other value is a failure. The numbers have gaps, so compare by name and
// do not use them as array indexes.
typedef enum tagDrvError {
    DRV_ERROR_NONE = 0,
    DRV_ERROR_INVALID_VALUE = 1,
    DRV_ERROR_INNER_ERR = 7,
    DRV_ERROR_WAIT_TIMEOUT = 16,
    DRV_ERROR_BUSY = 23,
    DRV_ERROR_SOCKET_CLOSE = 25,
    DRV_ERROR_NOT_READY = 34,
    DRV_ERROR_NO_DATA = 36,
    DRV_ERROR_NOT_SUPPORT = 0xFFFE,
} drvError_t;

// 1 on the host side.
#define DRV_PLATFORM_HOST 1U

drvError_t drvGetPlatformInfo(uint32_t* info);
drvError_t drvGetDevNum(uint32_t* num);
drvError_t halGetAPIVersion(uint32_t* version);

// Logical ids of the devices, at most `len` of them.
drvError_t drvGetDeviceLocalIDs(uint32_t* devices, uint32_t len);
// This and the next call are opposite lookups between a device index and a physical id. Both
// values are uint32_t, so the compiler will not notice if they are mixed up.
drvError_t drvDeviceGetPhyIdByIndex(uint32_t devIndex, uint32_t* phyId);
drvError_t drvDeviceGetIndexByPhyId(uint32_t phyId, uint32_t* devIndex);

// Host-device channel. Handles are opaque.
typedef void* HDC_CLIENT;
// The handle types are all void*, so passing a session where a server is expected compiles without
// complaint.
typedef void* HDC_SERVER;
typedef void* HDC_SESSION;
typedef void* HDC_EPOLL;
// Only declared here, so callers can hold pointers to a message but cannot create one themselves
// or read its fields; drvHdcAllocMsg supplies it.
struct drvHdcMsg;

// Values are explicit and jump from 7 to 127, so not every number below HDC_SERVICE_TYPE_MAX has a
// name.
typedef enum drvHdcServiceType {
    HDC_SERVICE_TYPE_DMP = 0,
    HDC_SERVICE_TYPE_PROFILING = 1,
    HDC_SERVICE_TYPE_IDE1 = 2,
    HDC_SERVICE_TYPE_FILE_TRANS = 3,
    HDC_SERVICE_TYPE_IDE2 = 4,
    HDC_SERVICE_TYPE_LOG = 5,
    HDC_SERVICE_TYPE_RDMA = 6,
    HDC_SERVICE_TYPE_BBOX = 7,
    HDC_SERVICE_TYPE_USER_END = 127,
    HDC_SERVICE_TYPE_MAX = 128,
} drvHdcServiceType;

typedef enum drvHdcChanType {
    HDC_CHAN_TYPE_SOCKET = 1,
    HDC_CHAN_TYPE_PCIE = 2,
} drvHdcChanType;

struct drvHdcCapacity {
    drvHdcChanType chanType;
    // Framing counts towards this limit: with 12 bytes of it, a 524288-byte packet carries at most
    // 524276 bytes of payload.
    uint32_t maxSegment;  // largest packet in bytes
};

// Session attributes.
#define HDC_SESSION_ATTR_DEV_ID 0
#define HDC_SESSION_ATTR_UP_TLID 1
#define HDC_SESSION_ATTR_RUN_ENV 2
#define HDC_SESSION_ATTR_VFID 3
#define HDC_SESSION_ATTR_LOCAL_CREATE_PID 4
#define HDC_SESSION_ATTR_PEER_CREATE_PID 5

// Send and receive flags; receives also take a timed wait.
#define HDC_FLAG_WAIT 0
#define HDC_FLAG_NOWAIT 1
#define HDC_FLAG_WAIT_TIMEOUT 2

// Channel epoll: event bits and control operations.
#define HDC_EPOLL_CONN_IN 0x1U
// The event values are single bits and can be combined: 0x3 means both CONN_IN and DATA_IN. Test
// them with & rather than ==. The CTL values below are plain codes, not bits.
#define HDC_EPOLL_DATA_IN 0x2U
#define HDC_EPOLL_SESSION_CLOSE 0x8U
#define HDC_EPOLL_CTL_ADD 0
#define HDC_EPOLL_CTL_DEL 1

struct drvHdcEvent {
    uint32_t events;
    uint64_t data;
};

drvError_t drvHdcClientCreate(HDC_CLIENT* client, int maxSessionNum, int serviceType, int flag);
drvError_t drvHdcClientDestroy(HDC_CLIENT client);
drvError_t drvHdcServerCreate(int devId, int serviceType, HDC_SERVER* server);
drvError_t drvHdcServerDestroy(HDC_SERVER server);
drvError_t drvHdcSessionAccept(HDC_SERVER server, HDC_SESSION* session);
drvError_t drvHdcSessionConnect(int peerNode, int peerDevId, HDC_CLIENT client, HDC_SESSION* session);
// Differs from drvHdcSessionConnect by the peerPid argument; it needs its own name because C
// linkage does not allow overloads.
drvError_t halHdcSessionConnectEx(int peerNode, int peerDevId, int peerPid, HDC_CLIENT client,
                                  HDC_SESSION* session);
drvError_t drvHdcSetSessionReference(HDC_SESSION session);
drvError_t drvHdcSessionClose(HDC_SESSION session);
drvError_t drvHdcGetCapacity(struct drvHdcCapacity* capacity);

drvError_t drvHdcAllocMsg(HDC_SESSION session, struct drvHdcMsg** msg, int count);
drvError_t drvHdcFreeMsg(struct drvHdcMsg* msg);
drvError_t drvHdcReuseMsg(struct drvHdcMsg* msg);
drvError_t drvHdcAddMsgBuffer(struct drvHdcMsg* msg, char* buf, int len);
// Here buf and len are outputs, unlike in drvHdcAddMsgBuffer, which takes them by value.
drvError_t drvHdcGetMsgBuffer(struct drvHdcMsg* msg, int index, char** buf, int* len);

drvError_t halHdcSend(HDC_SESSION session, struct drvHdcMsg* msg, uint64_t flag, uint32_t timeout);
drvError_t halHdcRecv(HDC_SESSION session, struct drvHdcMsg* msg, int bufLen, uint64_t flag,
                      int* recvBufCount, uint32_t timeout);
drvError_t halHdcGetSessionAttr(HDC_SESSION session, int attr, int* value);

drvError_t drvHdcEpollCreate(int size, HDC_EPOLL* epoll);
drvError_t drvHdcEpollClose(HDC_EPOLL epoll);
drvError_t drvHdcEpollCtl(HDC_EPOLL epoll, int op, void* target, struct drvHdcEvent* event);
drvError_t drvHdcEpollWait(HDC_EPOLL epoll, struct drvHdcEvent* events, int maxEvents, int timeout,
                           int* eventNum);

#ifdef __cplusplus
}
#endif

#endif
