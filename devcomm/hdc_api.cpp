// Clients, servers, sessions, the channel's capacity and session attributes.
#include "hdc_api.h"

#include "hdc_driver.h"
#include "hdc_given_up.h"
#include "hdc_packet.h"
#include "zqos/zqos.h"

namespace Oxa {
namespace {

// Passed to the driver with each client that HdcClientCreate makes; the functions below do not
// count sessions themselves.
constexpr int HDC_MAX_SESSION_NUM = 96;
// Together with the pause below, a server that stays busy holds the caller for 30 * 100 = 3000 ms
// plus the time of the driver calls, since the pause also follows the last try.
constexpr int HDC_SERVER_DESTROY_TRIES = 30;
constexpr uint32_t HDC_SERVER_DESTROY_PAUSE_MS = 100;

// Every new session gets a reference; a session that cannot get one is closed again.
bool ReferenceSession(void* session, const char* failure)
{
    int ret = HDC_DRV(drvHdcSetSessionReference, session);
    if (ret == DRV_ERROR_NONE) {
        return true;
    }
    OXA_LOGE("%s", failure);
    (void)HdcSessionClose(session);
    // By now the close has been tried and its result dropped, so callers must forget the handle
    // and not close it a second time.
    return false;
}

// Both connect forms; `withPid` selects the one that names the host process.
int ConnectSession(int peerNode, int peerDevId, bool withPid, int hostPid, void* client, void** session)
{
    // The arguments are checked one by one and the first bad one ends the call, so a single record
    // names the cause. The driver is not reached until all of them pass.
    if (peerNode < 0) {
        OXA_LOGE("peer_node is invalid");
        return -1;
    }
    if (peerDevId < 0) {
        OXA_LOGE("peer_devid is invalid");
        return -1;
    }
    // The plain form passes a host pid of 0 that is never used, so the check applies only when the
    // pid goes to the driver.
    if (withPid && hostPid < 0) {
        OXA_LOGE("host_pid is invalid");
        return -1;
    }
    if (client == nullptr) {
        OXA_LOGE("client is nullptr");
        return -1;
    }
    if (session == nullptr) {
        OXA_LOGE("session is nullptr");
        return -1;
    }
    // The new session stays in a local until it holds its reference. On every failure the caller's
    // variable therefore keeps its old value, and callers must go by the result and not by the
    // pointer.
    HDC_SESSION made = nullptr;
    int ret = withPid ? HDC_DRV(halHdcSessionConnectEx, peerNode, peerDevId, hostPid, client, &made)
                      : HDC_DRV(drvHdcSessionConnect, peerNode, peerDevId, client, &made);
    // A success code with a NULL session counts as a failure too. An unloaded driver function also
    // ends here, because HDC_DRV then yields DRV_ERROR_NOT_SUPPORT.
    if (ret != DRV_ERROR_NONE || made == nullptr) {
        OXA_LOGW("Hdc session connect exception, ret: %d", ret);
        return -1;
    }
    if (!ReferenceSession(made, "session reference set failed")) {
        return -1;
    }
    *session = made;
    if (withPid) {
        OXA_LOGI("connect succ, peer_node: %d, peer_devid: %d, host_pid: %d", peerNode, peerDevId, hostPid);
    } else {
        OXA_LOGI("connect succ, peer_node: %d, peer_devid: %d", peerNode, peerDevId);
    }
    return 0;
}

// The two texts in which the attribute getters differ, so that GetAttr can serve them all and
// still log a specific record.
struct AttrQuery {
    const char* nullText;
    // Printed directly against the number, so it has to end with its own separator, as in "err: ".
    const char* failPrefix;  // the failure text, followed by the driver code
};

// Common body of the Ide getters at the end. The attribute number goes to the driver unchecked,
// and the driver's code appears only in the log, while callers see just 0 or -1.
int GetAttr(void* session, int attr, int* value, const AttrQuery& texts)
{
    if (session == nullptr) {
        OXA_LOGE("session is nullptr");
        return -1;
    }
    if (value == nullptr) {
        OXA_LOGE("%s", texts.nullText);
        return -1;
    }
    int ret = HDC_DRV(halHdcGetSessionAttr, session, attr, value);
    if (ret != DRV_ERROR_NONE) {
        OXA_LOGE("%s%d", texts.failPrefix, ret);
        return -1;
    }
    return 0;
}

}  // namespace

// Returns the driver's own handle, or nullptr on any failure. The caller owns it and gives it back
// through HdcClientDestroy.
void* HdcClientCreate(drvHdcServiceType type)
{
    HDC_CLIENT client = nullptr;
    int ret = HDC_DRV(drvHdcClientCreate, &client, HDC_MAX_SESSION_NUM, static_cast<int>(type), 0);
    if (ret != DRV_ERROR_NONE || client == nullptr) {
        OXA_LOGE("Hdc Client Create Failed, error: %d", ret);
        return nullptr;
    }
    return client;
}

// Creates a client of the fixed type HDC_SERVICE_TYPE_IDE1. Unlike the connect functions it
// overwrites the output on failure as well, with nullptr.
int HdcClientInit(void** client)
{
    if (client == nullptr) {
        OXA_LOGE("client is nullptr");
        return -1;
    }
    *client = HdcClientCreate(HDC_SERVICE_TYPE_IDE1);
    return *client == nullptr ? -1 : 0;
}

int HdcClientDestroy(void* client)
{
    // Destroying nothing is a success here, so cleanup code may pass a client that was never
    // created; HdcServerDestroy refuses NULL instead.
    if (client == nullptr) {
        return 0;
    }
    int ret = HDC_DRV(drvHdcClientDestroy, client);
    if (ret != DRV_ERROR_NONE) {
        OXA_LOGE("Hdc Client Destroy error: %d", ret);
        return -1;
    }
    return 0;
}

void* HdcServerCreate(int devId, drvHdcServiceType type)
{
    HDC_SERVER server = nullptr;
    int ret = HDC_DRV(drvHdcServerCreate, devId, static_cast<int>(type), &server);
    // Tested ahead of the general failure so that a device still starting up leaves a warning and
    // not an error. The caller gets nullptr in both cases and cannot tell them apart.
    if (ret == DRV_ERROR_NOT_READY) {
        OXA_LOGW("logDevId %d HDC not ready", devId);
        return nullptr;
    }
    if (ret != DRV_ERROR_NONE || server == nullptr) {
        OXA_LOGE("logDevId %d create HDC failed, error: %d", devId, ret);
        return nullptr;
    }
    OXA_RUN_LOGI("logDevId %d create HDC server successfully", devId);
    return server;
}

int HdcServerDestroy(void* server)
{
    if (server == nullptr) {
        OXA_LOGE("server is nullptr");
        return -1;
    }
    // Only a busy server is worth asking again; any other failure is final.
    for (int attempt = 1; attempt <= HDC_SERVER_DESTROY_TRIES; ++attempt) {
        int ret = HDC_DRV(drvHdcServerDestroy, server);
        if (ret == DRV_ERROR_NONE) {
            return 0;
        }
        // Written for every failed try, so a server that is busy twice and then goes away leaves
        // two error records although the call returns 0.
        OXA_LOGE("hdc server destroy error : %d, times %d", ret, attempt);
        if (ret != DRV_ERROR_BUSY) {
            return -1;
        }
        (void)zqSleep(HDC_SERVER_DESTROY_PAUSE_MS);
    }
    // Reached only when all tries were answered with busy; the driver has not confirmed the
    // destruction.
    return -1;
}

// Takes one session from the server and returns it already referenced. The server handle goes to
// the driver without a check of its own.
void* HdcServerAccept(void* server)
{
    HDC_SESSION session = nullptr;
    int ret = HDC_DRV(drvHdcSessionAccept, server, &session);
    if (ret != DRV_ERROR_NONE || session == nullptr) {
        OXA_LOGW("hdc accept error");
        return nullptr;
    }
    // When the reference fails, the session has been closed inside the helper, so nullptr leaves
    // the caller nothing to release.
    return ReferenceSession(session, "set reference error") ? session : nullptr;
}

int HdcSessionConnect(int peerNode, int peerDevId, void* client, void** session)
{
    return ConnectSession(peerNode, peerDevId, false, 0, client, session);
}

int HalHdcSessionConnect(int peerNode, int peerDevId, int hostPid, void* client, void** session)
{
    return ConnectSession(peerNode, peerDevId, true, hostPid, client, session);
}

int HdcSessionClose(void* session)
{
    if (session == nullptr) {
        OXA_LOGE("session is nullptr");
        return -1;
    }
    // A message given up on the session ends with it; a new session may get its address.
    HdcForgetGivenUp(session);
    int ret = HDC_DRV(drvHdcSessionClose, session);
    if (ret != DRV_ERROR_NONE) {
        OXA_LOGE("Hdc Session Close Failed, error: %d", ret);
        return -1;
    }
    return 0;
}

// Does the same as HdcSessionClose; a session gets one of the two calls, not both.
int HdcSessionDestroy(void* session)
{
    if (session == nullptr) {
        OXA_LOGE("session is nullptr");
        return -1;
    }
    return HdcSessionClose(session);
}

int HdcCapacity(uint32_t* maxSegment)
{
    if (maxSegment == nullptr) {
        return -1;
    }
    struct drvHdcCapacity capacity = {HDC_CHAN_TYPE_PCIE, 0};
    int ret = HDC_DRV(drvHdcGetCapacity, &capacity);
    if (ret != DRV_ERROR_NONE) {
        OXA_LOGE("Get Hdc Capacity Failed,error: %d", ret);
        return -1;
    }
    // Both limits are themselves allowed. The output is written only after this check, so a caller
    // never receives a segment size outside the range.
    if (capacity.maxSegment < IDE_MIN_HDC_SEGMENT || capacity.maxSegment > IDE_MAX_HDC_SEGMENT) {
        OXA_LOGE("Get Hdc Capacity Segment Invaild: %u", capacity.maxSegment);
        return -1;
    }
    *maxSegment = capacity.maxSegment;
    return 0;
}

int IdeGetDevIdBySession(void* session, int* devId)
{
    return GetAttr(session, HDC_SESSION_ATTR_DEV_ID, devId,
                   {"devId is nullptr", "Hdc Get Session DevId Failed, err: "});
}

int IdeGetRunEnvBySession(void* session, int* runEnv)
{
    return GetAttr(session, HDC_SESSION_ATTR_RUN_ENV, runEnv,
                   {"runEnv is nullptr", "Hdc Get Session runEnv Failed, err: "});
}

int IdeGetVfIdBySession(void* session, int* vfId)
{
    return GetAttr(session, HDC_SESSION_ATTR_VFID, vfId,
                   {"vfId is nullptr", "Hdc Get Session VfId Failed, err: "});
}

int IdeGetPidBySession(void* session, int* pid)
{
    return GetAttr(session, HDC_SESSION_ATTR_PEER_CREATE_PID, pid,
                   {"pid is nullptr", "Hdc Get Session Pid Failed, err: "});
}

// The open form of the getters above: the caller picks the attribute, and `value` must suit what
// the driver writes for it.
int IdeGetAttrBySession(void* session, int attr, int* value)
{
    return GetAttr(session, attr, value, {"value is nullptr", "Hdc get attribute value failed, err: "});
}

}  // namespace Oxa
