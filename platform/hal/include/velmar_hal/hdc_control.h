#ifndef VELMAR_HAL_HDC_CONTROL_H
#define VELMAR_HAL_HDC_CONTROL_H

// Test-side control of the driver stand-in's host-device channel and device tables. Product code
// never includes this header.
//
// A session is a pair of packet queues. What the host sends with halHdcSend arrives at the device
// side one packet (one driver buffer) at a time: it is handed to the peer hook when one is set,
// and queued for PeerRecv otherwise. What the device side sends with PeerSend, halHdcRecv returns,
// one receive per PeerSend. The device side is scripted by the test, from the hook (which runs
// inside halHdcSend) or from a thread of its own. Sessions are named by the host's handle.

#include "velmar_hal/driver.h"

#include <functional>
#include <vector>

namespace velmar_hal {

using Bytes = std::vector<unsigned char>;

enum class HdcCall {
    ClientCreate, ClientDestroy, ServerCreate, ServerDestroy, SessionAccept, SessionConnect,
    SessionConnectEx, SetSessionReference, SessionClose, GetCapacity, AllocMsg, FreeMsg, ReuseMsg,
    AddMsgBuffer, GetMsgBuffer, Send, Recv, GetSessionAttr, EpollCreate, EpollClose, EpollCtl,
    EpollWait, GetDeviceLocalIds, GetPhyIdByIndex, GetIndexByPhyId,
    Count
};

// One driver call as asked: its integer arguments in declaration order (handles and out-pointers
// left out) and its result.
struct CallRecord {
    HdcCall call;
    std::vector<long long> args;
    int result;
};

enum class Live { Clients, Servers, Sessions, Messages, Epolls };

// Back to the start: no faults, no hooks, segment 524288, default attributes and device tables,
// empty call log; objects still open are dropped (count them with LiveCount first).
void ResetHdc();

// The next `times` calls of `call`, after `skip` calls that behave normally, return `code`
// (a creating call that fails leaves its out-pointer as it was).
void FailCall(HdcCall call, drvError_t code, int times = 1, int skip = 0);
// The same, but the calls succeed and give a NULL client, server, session, message or epoll.
void NullHandle(HdcCall call, int times = 1, int skip = 0);

// The next `times` drvHdcGetMsgBuffer calls report `len` as the buffer's length instead of its
// real one (a driver that lies about what it filled).
void ForgeBufferLength(int len, int times = 1);

// Segment size that drvHdcGetCapacity reports (any value, also invalid ones); packets longer than
// it are refused by halHdcSend.
void SetSegmentSize(uint32_t maxSegment);

std::vector<CallRecord> CallLog();
unsigned long CallCount(HdcCall call);
// Open objects: clients, servers and sessions not destroyed or closed by the host, driver
// messages not freed, epolls not closed.
unsigned long LiveCount(Live what);
// Host sessions open now, oldest first.
std::vector<HDC_SESSION> Sessions();

// Device side. The hook sees every packet the host sends; set it before the host connects.
using PacketHook = std::function<void(HDC_SESSION session, const Bytes& packet)>;
void SetPeerHook(PacketHook hook);
// Runs inside drvHdcSessionConnect / halHdcSessionConnectEx for every new session.
using ConnectHook = std::function<void(HDC_SESSION session, int devId)>;
void SetConnectHook(ConnectHook hook);

// Queues one receive for the host holding one buffer per element (an empty element is a NULL
// buffer). False when the session is unknown or closed by either side.
bool PeerSend(HDC_SESSION session, const std::vector<Bytes>& buffers);
bool PeerSend(HDC_SESSION session, const Bytes& packet);
// Takes the oldest packet the host sent (when no hook is set); false when none arrived within
// `timeoutMs` or the session is gone.
bool PeerRecv(HDC_SESSION session, Bytes* packet, int timeoutMs);
// The device side closes: the host receives what was queued, then DRV_ERROR_SOCKET_CLOSE; sends
// fail with it at once.
void PeerClose(HDC_SESSION session);
// The next receive PeerSend queues for the host stays invisible to `polls` non-blocking receives.
void PeerHoldBack(HDC_SESSION session, int polls);

// A device connects to a server of `devId` and `service`: the session waits for drvHdcSessionAccept.
// NULL when no such server exists.
HDC_SESSION PeerConnect(int devId, int service);

// Session attributes a new session starts with (device id: the device it connects to or the
// server's); defaults: run environment 1, vf id 0, local pid 0, peer pid 4242. An attribute never
// set answers DRV_ERROR_INVALID_VALUE.
void SetDefaultSessionAttr(int attr, int value);
void SetSessionAttr(HDC_SESSION session, int attr, int value);

// Epoll events that the next drvHdcEpollWait calls on `epoll` return as they stand, one list per
// wait. A list longer than the wait's room is cut to it while its full length is reported as the
// count, as a driver that over-reports would.
void ScriptEpollWait(HDC_EPOLL epoll, const std::vector<drvHdcEvent>& events);
// What drvHdcEpollCtl registered on `epoll`, in the order of registration.
struct EpollEntry {
    void* target;
    drvHdcEvent event;
};
std::vector<EpollEntry> EpollTargets(HDC_EPOLL epoll);
// Epolls open now, oldest first.
std::vector<HDC_EPOLL> Epolls();

// Logical ids that drvGetDeviceLocalIDs reports (default 0 .. device count - 1) and the physical id
// of each logical id (default: the same number).
void SetDeviceIds(const std::vector<uint32_t>& ids);
void SetPhysicalId(uint32_t logId, uint32_t phyId);

}  // namespace velmar_hal

#endif
