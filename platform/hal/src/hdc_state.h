#ifndef VELMAR_HAL_HDC_STATE_H
#define VELMAR_HAL_HDC_STATE_H

// The channel stand-in's state. One mutex guards all of it; one condition variable announces every
// change a waiting call may be waiting for (a packet, a connection, a close).

#include "velmar_hal/hdc_control.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace velmar_hal {

// One receive for the host: its buffers (nullopt: a NULL buffer) and the non-blocking receives
// that still do not see it.
struct Unit {
    std::vector<std::optional<Bytes>> buffers;
    int holdPolls;
};

struct Client {
    int service;
};

struct Server {
    int devId;
    int service;
};

struct Session {
    int devId;
    void* pendingOn;  // server the session waits on until accepted; NULL once a host holds it
    std::deque<Unit> toHost;
    std::deque<Bytes> toDevice;
    bool peerClosed;
    int holdNext;  // holdPolls of the next receive queued
    std::map<int, int> attrs;
};

struct Msg {
    int capacity;
    std::vector<std::pair<char*, int>> buffers;
    std::vector<std::unique_ptr<Bytes>> received;  // storage of buffers a receive filled
};

struct Epoll {
    unsigned long serial;  // order of creation
    int size;
    std::vector<EpollEntry> targets;
    std::deque<std::vector<drvHdcEvent>> scripted;
};

struct HdcState {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<void*, std::unique_ptr<Client>> clients;
    std::map<void*, std::unique_ptr<Server>> servers;
    std::map<void*, std::unique_ptr<Session>> sessions;  // host sessions and those waiting for accept
    std::vector<void*> sessionOrder;
    std::map<void*, std::unique_ptr<Msg>> msgs;
    std::map<void*, std::unique_ptr<Epoll>> epolls;
    unsigned long epollSerial = 0;
    uint32_t segment = 524288;
    int forgedLen = 0;
    int forgedTimes = 0;
    PacketHook peerHook;
    ConnectHook connectHook;
    std::map<int, int> defaultAttrs;
    std::optional<std::vector<uint32_t>> deviceIds;
    std::map<uint32_t, uint32_t> phyIds;
};

// Every state access holds State().mutex.
HdcState& State();

// What a call is told to do by the faults a test set.
struct Verdict {
    drvError_t code;  // DRV_ERROR_NONE: behave normally
    bool nullHandle;
};
// Takes the next fault of `call`; called with the state mutex held.
Verdict TakeFault(HdcCall call);
// Logs the call with its integer arguments and returns `result`.
drvError_t Finish(HdcCall call, std::vector<long long> args, drvError_t result);

// The object of `handle` in `registry`, or NULL.
template <typename T>
T* Find(std::map<void*, std::unique_ptr<T>>& registry, void* handle)
{
    auto it = registry.find(handle);
    return it == registry.end() ? nullptr : it->second.get();
}

// The end of a creating call whose arguments were checked: applies the faults, then keeps `made`
// in `registry` and hands out its address.
template <typename T, typename Handle>
drvError_t Create(HdcCall call, std::vector<long long> args, std::map<void*, std::unique_ptr<T>>& registry,
                  std::unique_ptr<T> made, Handle* out)
{
    Verdict v = TakeFault(call);
    if (v.code != DRV_ERROR_NONE || v.nullHandle) {
        if (v.nullHandle) {
            *out = nullptr;
        }
        return Finish(call, std::move(args), v.code);
    }
    *out = reinterpret_cast<Handle>(made.get());
    registry[made.get()] = std::move(made);
    return Finish(call, std::move(args), DRV_ERROR_NONE);
}

// A host session (not one waiting for accept), or NULL.
Session* HostSession(void* handle);
// Longest a waiting call waits when nothing comes, so a missing peer fails a test instead of
// hanging it.
constexpr int kWaitCapMs = 20000;

// Logical device ids as reported now.
std::vector<uint32_t> DeviceIdsLocked();
// Device count as drvGetDevNum answers now, without counting a call.
uint32_t CurrentDevNum();

}  // namespace velmar_hal

#endif
