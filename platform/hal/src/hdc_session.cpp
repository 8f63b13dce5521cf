// Clients, servers and sessions of the channel stand-in, and the device side of a session.
#include "hdc_state.h"

#include <algorithm>
#include <chrono>

namespace velmar_hal {
namespace {

using Lock = std::unique_lock<std::mutex>;

// The caller holds the mutex. A non-null pendingOn names the server whose accept the session
// awaits; null means the host opened it by connecting.
void* NewSession(HdcState& s, int devId, void* pendingOn)
{
    auto session = std::make_unique<Session>();
    session->devId = devId;
    session->pendingOn = pendingOn;
    session->peerClosed = false;
    session->holdNext = 0;
    session->attrs = s.defaultAttrs;
    // Written after the defaults are copied, so the real device id replaces any default set for
    // this attribute.
    session->attrs[HDC_SESSION_ATTR_DEV_ID] = devId;
    // The handle is the object's own address. It stays the same when the unique_ptr moves into the
    // table.
    void* handle = session.get();
    s.sessions[handle] = std::move(session);
    // sessions and sessionOrder must list the same handles: drvHdcSessionAccept walks the order
    // and dereferences the table entry for each. Creation adds to both, and EraseSession removes
    // from both.
    s.sessionOrder.push_back(handle);
    s.changed.notify_all();
    return handle;
}

void EraseSession(HdcState& s, void* handle)
{
    s.sessions.erase(handle);
    s.sessionOrder.erase(std::remove(s.sessionOrder.begin(), s.sessionOrder.end(), handle),
                         s.sessionOrder.end());
    // Wakes blocked receives and waits, which look their session up again and find it gone.
    s.changed.notify_all();
}

// The device-side functions look sessions up here, so the test can already queue data on a session
// from PeerConnect before the host accepts it.
Session* AnySession(HdcState& s, void* handle)
{
    return Find(s.sessions, handle);
}

// The connect of both forms; `args` already holds the call's integer arguments.
drvError_t Connect(HdcCall call, std::vector<long long> args, int peerDevId, HDC_CLIENT client,
                   HDC_SESSION* session)
{
    HdcState& s = State();
    Lock lock(s.mutex);
    if (session == nullptr || s.clients.count(client) == 0) {
        return Finish(call, std::move(args), DRV_ERROR_INVALID_VALUE);
    }
    Verdict v = TakeFault(call);
    if (v.code != DRV_ERROR_NONE) {
        return Finish(call, std::move(args), v.code);
    }
    // The call succeeds but makes no session, so the connect hook does not run.
    if (v.nullHandle) {
        *session = nullptr;
        return Finish(call, std::move(args), DRV_ERROR_NONE);
    }
    void* handle = NewSession(s, peerDevId, nullptr);
    *session = handle;
    // Copied under the lock and called after it is released, since the hook may call PeerSend,
    // which locks the same mutex. Connect returns only after the hook, so whatever it queues is
    // there before the host's first receive.
    ConnectHook hook = s.connectHook;
    Finish(call, std::move(args), DRV_ERROR_NONE);
    lock.unlock();
    if (hook) {
        hook(handle, peerDevId);
    }
    return DRV_ERROR_NONE;
}

// A call on one existing host session that only answers.
drvError_t SessionCall(HdcCall call, HDC_SESSION session)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    if (HostSession(session) == nullptr) {
        return Finish(call, {}, DRV_ERROR_INVALID_VALUE);
    }
    // Nothing in the session changes: the answer is DRV_ERROR_NONE or an injected fault.
    return Finish(call, {}, TakeFault(call).code);
}

}  // namespace

std::vector<HDC_SESSION> Sessions()
{
    HdcState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::vector<HDC_SESSION> open;
    for (void* handle : s.sessionOrder) {
        if (HostSession(handle) != nullptr) {
            open.push_back(handle);
        }
    }
    return open;
}

bool PeerSend(HDC_SESSION session, const std::vector<Bytes>& buffers)
{
    HdcState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    Session* target = AnySession(s, session);
    if (target == nullptr || target->peerClosed) {
        return false;
    }
    // The hold count moves into this one receive and is cleared, so later sends are not delayed by
    // it.
    Unit unit{{}, target->holdNext};
    target->holdNext = 0;
    for (const Bytes& b : buffers) {
        // An empty element is stored as nullopt, which Deliver turns into the NULL buffer.
        unit.buffers.push_back(b.empty() ? std::nullopt : std::optional<Bytes>(b));
    }
    target->toHost.push_back(std::move(unit));
    s.changed.notify_all();
    return true;
}

bool PeerSend(HDC_SESSION session, const Bytes& packet)
{
    // An empty packet therefore arrives as one NULL buffer, not as a receive without buffers.
    return PeerSend(session, std::vector<Bytes>{packet});
}

bool PeerRecv(HDC_SESSION session, Bytes* packet, int timeoutMs)
{
    HdcState& s = State();
    Lock lock(s.mutex);
    // Unlike the host's calls, this wait is not capped by kWaitCapMs. With timeoutMs 0 a packet
    // already queued is taken, and otherwise the call returns false at once.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Looked up again after each wait, as the host may have closed the session. peerClosed is
        // not checked, so packets sent before PeerClose can still be read.
        Session* target = AnySession(s, session);
        if (target == nullptr) {
            return false;
        }
        if (!target->toDevice.empty()) {
            *packet = std::move(target->toDevice.front());
            target->toDevice.pop_front();
            return true;
        }
        if (s.changed.wait_until(lock, deadline) == std::cv_status::timeout) {
            return false;
        }
    }
}

void PeerClose(HDC_SESSION session)
{
    HdcState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (Session* target = AnySession(s, session)) {
        // Only marks the session; it stays in the table until the host closes it. The notification
        // lets blocked receives and epoll waits see the close.
        target->peerClosed = true;
        s.changed.notify_all();
    }
}

void PeerHoldBack(HDC_SESSION session, int polls)
{
    HdcState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (Session* target = AnySession(s, session)) {
        // Applies to the next PeerSend, not to receives already queued. A second call before that
        // send replaces the count instead of adding to it.
        target->holdNext = polls;
    }
}

HDC_SESSION PeerConnect(int devId, int service)
{
    HdcState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (auto& entry : s.servers) {
        if (entry.second->devId == devId && entry.second->service == service) {
            // The handle is usable by the device side at once. NewSession's notification wakes a
            // waiting accept, and the connect hook does not run on this path.
            return NewSession(s, devId, entry.first);
        }
    }
    return nullptr;
}

void SetSessionAttr(HDC_SESSION session, int attr, int value)
{
    HdcState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (Session* target = AnySession(s, session)) {
        // Changes what halHdcGetSessionAttr reports for this session only. Setting the device id
        // attribute leaves the session's devId field as it was.
        target->attrs[attr] = value;
    }
}

}  // namespace velmar_hal

using velmar_hal::Finish;
using velmar_hal::HdcCall;
using velmar_hal::State;
using velmar_hal::TakeFault;
using velmar_hal::Verdict;

extern "C" {

drvError_t drvHdcClientCreate(HDC_CLIENT* client, int maxSessionNum, int serviceType, int flag)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    std::vector<long long> args{maxSessionNum, serviceType, flag};
    if (client == nullptr) {
        return Finish(HdcCall::ClientCreate, args, DRV_ERROR_INVALID_VALUE);
    }
    // Only serviceType is kept in the client. maxSessionNum and flag are just passed on as call
    // arguments, and Connect enforces no session limit.
    return velmar_hal::Create(HdcCall::ClientCreate, args, State().clients,
                              std::make_unique<velmar_hal::Client>(velmar_hal::Client{serviceType}), client);
}

drvError_t drvHdcClientDestroy(HDC_CLIENT client)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    if (State().clients.count(client) == 0) {
        return Finish(HdcCall::ClientDestroy, {}, DRV_ERROR_INVALID_VALUE);
    }
    drvError_t code = TakeFault(HdcCall::ClientDestroy).code;
    if (code == DRV_ERROR_NONE) {
        // Sessions keep no link to their client, so those it opened stay open and must be closed
        // on their own.
        State().clients.erase(client);
    }
    return Finish(HdcCall::ClientDestroy, {}, code);
}

drvError_t drvHdcServerCreate(int devId, int serviceType, HDC_SERVER* server)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    std::vector<long long> args{devId, serviceType};
    if (server == nullptr) {
        return Finish(HdcCall::ServerCreate, args, DRV_ERROR_INVALID_VALUE);
    }
    return velmar_hal::Create(HdcCall::ServerCreate, args, State().servers,
                              std::make_unique<velmar_hal::Server>(velmar_hal::Server{devId, serviceType}), server);
}

drvError_t drvHdcServerDestroy(HDC_SERVER server)
{
    velmar_hal::HdcState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.servers.count(server) == 0) {
        return Finish(HdcCall::ServerDestroy, {}, DRV_ERROR_INVALID_VALUE);
    }
    drvError_t code = TakeFault(HdcCall::ServerDestroy).code;
    if (code == DRV_ERROR_NONE) {
        // Sessions still waiting for this server go with it; accepted ones have a null pendingOn
        // and stay open. The iterator moves on before EraseSession, because erasing an element
        // invalidates iterators to it.
        for (auto it = s.sessions.begin(); it != s.sessions.end();) {
            void* handle = it->first;
            ++it;
            if (s.sessions[handle]->pendingOn == server) {
                velmar_hal::EraseSession(s, handle);
            }
        }
        s.servers.erase(server);
        // Lets an accept blocked on this server wake up and return DRV_ERROR_SOCKET_CLOSE.
        s.changed.notify_all();
    }
    return Finish(HdcCall::ServerDestroy, {}, code);
}

drvError_t drvHdcSessionAccept(HDC_SERVER server, HDC_SESSION* session)
{
    velmar_hal::HdcState& s = State();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (session == nullptr || s.servers.count(server) == 0) {
        return Finish(HdcCall::SessionAccept, {}, DRV_ERROR_INVALID_VALUE);
    }
    Verdict v = TakeFault(HdcCall::SessionAccept);
    // In both cases a waiting session stays pending, so a later accept can still take it.
    if (v.code != DRV_ERROR_NONE || v.nullHandle) {
        if (v.nullHandle) {
            *session = nullptr;
        }
        return Finish(HdcCall::SessionAccept, {}, v.code);
    }
    // The call has no timeout of its own; with no connection it gives up after kWaitCapMs with
    // DRV_ERROR_WAIT_TIMEOUT.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(velmar_hal::kWaitCapMs);
    for (;;) {
        if (s.servers.count(server) == 0) {
            return Finish(HdcCall::SessionAccept, {}, DRV_ERROR_SOCKET_CLOSE);
        }
        // sessionOrder runs from oldest to newest, so connections are accepted in the order they
        // were made. Clearing pendingOn completes the accept, and the host gets the same handle
        // that PeerConnect returned.
        for (void* handle : s.sessionOrder) {
            velmar_hal::Session* pending = s.sessions[handle].get();
            if (pending->pendingOn == server) {
                pending->pendingOn = nullptr;
                *session = handle;
                return Finish(HdcCall::SessionAccept, {}, DRV_ERROR_NONE);
            }
        }
        if (s.changed.wait_until(lock, deadline) == std::cv_status::timeout) {
            return Finish(HdcCall::SessionAccept, {}, DRV_ERROR_WAIT_TIMEOUT);
        }
    }
}

drvError_t drvHdcSessionConnect(int peerNode, int peerDevId, HDC_CLIENT client, HDC_SESSION* session)
{
    // peerNode is only passed on as a call argument; the session is made from peerDevId alone.
    return velmar_hal::Connect(HdcCall::SessionConnect, {peerNode, peerDevId}, peerDevId, client, session);
}

drvError_t halHdcSessionConnectEx(int peerNode, int peerDevId, int peerPid, HDC_CLIENT client,
                                  HDC_SESSION* session)
{
    return velmar_hal::Connect(HdcCall::SessionConnectEx, {peerNode, peerDevId, peerPid}, peerDevId,
                               client, session);
}

drvError_t drvHdcSetSessionReference(HDC_SESSION session)
{
    // No reference is counted: the call checks the session and can return an injected fault.
    return velmar_hal::SessionCall(HdcCall::SetSessionReference, session);
}

drvError_t drvHdcSessionClose(HDC_SESSION session)
{
    velmar_hal::HdcState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (velmar_hal::HostSession(session) == nullptr) {
        return Finish(HdcCall::SessionClose, {}, DRV_ERROR_INVALID_VALUE);
    }
    drvError_t code = TakeFault(HdcCall::SessionClose).code;
    if (code == DRV_ERROR_NONE) {
        // Drops any queued packets in both directions with the session. A receive blocked on it in
        // another thread wakes and returns DRV_ERROR_SOCKET_CLOSE.
        velmar_hal::EraseSession(s, session);
    }
    return Finish(HdcCall::SessionClose, {}, code);
}

drvError_t halHdcGetSessionAttr(HDC_SESSION session, int attr, int* value)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    velmar_hal::Session* target = velmar_hal::HostSession(session);
    if (target == nullptr || value == nullptr) {
        return Finish(HdcCall::GetSessionAttr, {attr}, DRV_ERROR_INVALID_VALUE);
    }
    drvError_t code = TakeFault(HdcCall::GetSessionAttr).code;
    if (code != DRV_ERROR_NONE) {
        return Finish(HdcCall::GetSessionAttr, {attr}, code);
    }
    // Looked up with find, because operator[] would insert a missing attribute as 0 and hide that
    // it was never set. On any failure *value stays as it was.
    auto it = target->attrs.find(attr);
    if (it == target->attrs.end()) {
        return Finish(HdcCall::GetSessionAttr, {attr}, DRV_ERROR_INVALID_VALUE);
    }
    *value = it->second;
    return Finish(HdcCall::GetSessionAttr, {attr}, DRV_ERROR_NONE);
}

}
