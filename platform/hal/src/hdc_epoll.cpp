// Channel epoll of the stand-in: readiness of registered sessions and servers, or scripted events.
#include "hdc_state.h"

#include <algorithm>
#include <chrono>

using velmar_hal::Finish;
using velmar_hal::HdcCall;
using velmar_hal::State;
using velmar_hal::TakeFault;

namespace velmar_hal {
namespace {

Epoll* FindEpoll(void* handle)
{
    return Find(State().epolls, handle);
}

// Events that a registered target has now.
uint32_t Ready(const EpollEntry& entry)
{
    HdcState& s = State();
    uint32_t ready = 0;
    // The handle decides whether the target is a session or a server. Closing a target does not
    // remove its entry from the epoll; a handle found in neither table simply has no events.
    if (Session* session = HostSession(entry.target)) {
        // Both bits can be set at once, when the peer closed while receives are still queued. A
        // receive delayed by PeerHoldBack counts as data here, although a non-blocking halHdcRecv
        // still answers DRV_ERROR_NO_DATA for it.
        ready |= session->toHost.empty() ? 0U : HDC_EPOLL_DATA_IN;
        ready |= session->peerClosed ? HDC_EPOLL_SESSION_CLOSE : 0U;
    } else if (s.servers.count(entry.target) != 0) {
        for (const auto& candidate : s.sessions) {
            // PeerConnect sets pendingOn and drvHdcSessionAccept clears it, so the server stays
            // ready until its last waiting session is accepted.
            if (candidate.second->pendingOn == entry.target) {
                ready |= HDC_EPOLL_CONN_IN;
            }
        }
    }
    // Only events asked for at registration get through: a session registered for
    // HDC_EPOLL_DATA_IN alone never reports its close.
    return ready & entry.event.events;
}

// Readiness is worked out afresh on each call and nothing is marked as reported, so a session with
// unread data comes up again in the next wait. When more targets are ready than there is room,
// those registered first are returned.
int Collect(const Epoll& epoll, drvHdcEvent* events, int room)
{
    int filled = 0;
    for (const EpollEntry& entry : epoll.targets) {
        uint32_t ready = Ready(entry);
        if (ready != 0 && filled < room) {
            events[filled++] = drvHdcEvent{ready, entry.event.data};
        }
    }
    return filled;
}

}  // namespace

// An unknown epoll is ignored. A wait that is already blocking does not pick the list up, since
// drvHdcEpollWait looks at the scripts once, before it starts to wait.
void ScriptEpollWait(HDC_EPOLL epoll, const std::vector<drvHdcEvent>& events)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    if (Epoll* target = FindEpoll(epoll)) {
        target->scripted.push_back(events);
    }
}

std::vector<EpollEntry> EpollTargets(HDC_EPOLL epoll)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    Epoll* target = FindEpoll(epoll);
    return target == nullptr ? std::vector<EpollEntry>{} : target->targets;
}

std::vector<HDC_EPOLL> Epolls()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    // Handles carry no age, so the entries are sorted by the serial given at creation.
    std::vector<std::pair<unsigned long, HDC_EPOLL>> open;
    for (const auto& entry : State().epolls) {
        open.emplace_back(entry.second->serial, entry.first);
    }
    std::sort(open.begin(), open.end());
    std::vector<HDC_EPOLL> handles;
    for (const auto& entry : open) {
        handles.push_back(entry.second);
    }
    return handles;
}

}  // namespace velmar_hal

extern "C" {

drvError_t drvHdcEpollCreate(int size, HDC_EPOLL* epoll)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    if (epoll == nullptr || size <= 0) {
        return Finish(HdcCall::EpollCreate, {size}, DRV_ERROR_INVALID_VALUE);
    }
    auto made = std::make_unique<velmar_hal::Epoll>();
    // The serial is used up even if Create then fails; a gap does not disturb the order in Epolls.
    made->serial = State().epollSerial++;
    made->size = size;
    return velmar_hal::Create(HdcCall::EpollCreate, {size}, State().epolls, std::move(made), epoll);
}

drvError_t drvHdcEpollClose(HDC_EPOLL epoll)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    if (velmar_hal::FindEpoll(epoll) == nullptr) {
        return Finish(HdcCall::EpollClose, {}, DRV_ERROR_INVALID_VALUE);
    }
    drvError_t code = TakeFault(HdcCall::EpollClose).code;
    if (code == DRV_ERROR_NONE) {
        State().epolls.erase(epoll);
    }
    return Finish(HdcCall::EpollClose, {}, code);
}

drvError_t drvHdcEpollCtl(HDC_EPOLL epoll, int op, void* target, struct drvHdcEvent* event)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    velmar_hal::Epoll* set = velmar_hal::FindEpoll(epoll);
    // A null event is entered as -1, so the arguments can be built before the pointer is checked.
    std::vector<long long> args{op, event == nullptr ? -1LL : static_cast<long long>(event->events)};
    // The target must be open for removal as well as for adding, so take a session or server out
    // of the epoll before closing it. Removal also needs a non-null event, though its content is
    // not used.
    bool known = velmar_hal::HostSession(target) != nullptr || State().servers.count(target) != 0;
    if (set == nullptr || event == nullptr || !known || (op != HDC_EPOLL_CTL_ADD && op != HDC_EPOLL_CTL_DEL)) {
        return Finish(HdcCall::EpollCtl, args, DRV_ERROR_INVALID_VALUE);
    }
    drvError_t code = TakeFault(HdcCall::EpollCtl).code;
    if (code != DRV_ERROR_NONE) {
        return Finish(HdcCall::EpollCtl, args, code);
    }
    // A target has at most one entry per epoll: adding it twice or removing an absent one is
    // refused. To change its events, remove it and add it again.
    auto it = std::find_if(set->targets.begin(), set->targets.end(),
                           [target](const velmar_hal::EpollEntry& e) { return e.target == target; });
    if (op == HDC_EPOLL_CTL_ADD) {
        if (it != set->targets.end()) {
            return Finish(HdcCall::EpollCtl, args, DRV_ERROR_INVALID_VALUE);
        }
        set->targets.push_back(velmar_hal::EpollEntry{target, *event});
    } else {
        if (it == set->targets.end()) {
            return Finish(HdcCall::EpollCtl, args, DRV_ERROR_INVALID_VALUE);
        }
        set->targets.erase(it);
    }
    return Finish(HdcCall::EpollCtl, args, DRV_ERROR_NONE);
}

drvError_t drvHdcEpollWait(HDC_EPOLL epoll, struct drvHdcEvent* events, int maxEvents, int timeout,
                           int* eventNum)
{
    velmar_hal::HdcState& s = State();
    std::unique_lock<std::mutex> lock(s.mutex);
    std::vector<long long> args{maxEvents, timeout};
    velmar_hal::Epoll* set = velmar_hal::FindEpoll(epoll);
    if (set == nullptr || events == nullptr || eventNum == nullptr || maxEvents <= 0) {
        return Finish(HdcCall::EpollWait, args, DRV_ERROR_INVALID_VALUE);
    }
    drvError_t code = TakeFault(HdcCall::EpollWait).code;
    if (code != DRV_ERROR_NONE) {
        return Finish(HdcCall::EpollWait, args, code);
    }
    // A script goes before real readiness and returns at once, so an empty list gives a count of 0
    // without waiting. Each wait uses up one list; a wait that ends in an injected fault has
    // returned before this point and leaves the scripts alone.
    if (!set->scripted.empty()) {
        std::vector<drvHdcEvent> script = std::move(set->scripted.front());
        set->scripted.pop_front();
        size_t copied = std::min(script.size(), static_cast<size_t>(maxEvents));
        std::copy(script.begin(), script.begin() + static_cast<long>(copied), events);
        *eventNum = static_cast<int>(script.size());
        return Finish(HdcCall::EpollWait, args, DRV_ERROR_NONE);
    }
    // A negative timeout, or one at or above kWaitCapMs, waits for kWaitCapMs, so no wait is
    // endless. A timeout of 0 checks the targets once and returns.
    int waitMs = timeout >= 0 && timeout < velmar_hal::kWaitCapMs ? timeout : velmar_hal::kWaitCapMs;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        // Waiting releases the mutex, and drvHdcEpollClose may erase the epoll meanwhile, so the
        // pointer is looked up again in each round.
        set = velmar_hal::FindEpoll(epoll);
        if (set == nullptr) {
            return Finish(HdcCall::EpollWait, args, DRV_ERROR_SOCKET_CLOSE);
        }
        int filled = velmar_hal::Collect(*set, events, maxEvents);
        // Collect runs before the wait, so targets that were ready beforehand are not missed.
        // Running out of time is no error: the call succeeds with a count of 0.
        if (filled > 0 || s.changed.wait_until(lock, deadline) == std::cv_status::timeout) {
            *eventNum = filled;
            return Finish(HdcCall::EpollWait, args, DRV_ERROR_NONE);
        }
    }
}

}
