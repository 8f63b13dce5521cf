// Faults, the call log and the counts of the channel stand-in.
#include "hdc_state.h"

#include <array>

namespace velmar_hal {
namespace {

// One scripted fault for one kind of call: the first `skip` calls behave normally, the next
// `times` calls get the fault, and later ones are normal again. With skip 1 and times 2, the
// second and third calls are hit. A slot with times 0 is idle.
struct Fault {
    drvError_t code = DRV_ERROR_NONE;
    bool nullHandle = false;
    int times = 0;
    int skip = 0;
};

constexpr size_t kCallCount = static_cast<size_t>(HdcCall::Count);
constexpr size_t kMaxLog = 100000;

// These globals live outside HdcState but are guarded by the same State().mutex.
std::array<Fault, kCallCount> g_faults;
std::array<unsigned long, kCallCount> g_callCounts{};
std::vector<CallRecord> g_log;

const std::map<int, int> kDefaultAttrs = {
    {HDC_SESSION_ATTR_RUN_ENV, 1},
    {HDC_SESSION_ATTR_VFID, 0},
    {HDC_SESSION_ATTR_LOCAL_CREATE_PID, 0},
    {HDC_SESSION_ATTR_PEER_CREATE_PID, 4242},
};

// Overwrites the whole slot, so a call has one fault at a time: a NullHandle after a FailCall for
// the same call replaces whatever was left of it.
void SetFault(HdcCall call, drvError_t code, bool nullHandle, int times, int skip)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    g_faults[static_cast<size_t>(call)] = Fault{code, nullHandle, times, skip};
}

}  // namespace

HdcState& State()
{
    // Never destroyed: product code may still call the driver from its own unload.
    static HdcState* state = [] {
        auto* s = new HdcState();
        s->defaultAttrs = kDefaultAttrs;
        return s;
    }();
    return *state;
}

// Skipped calls use up `skip` and leave `times` alone, so the full number of faults still follows.
Verdict TakeFault(HdcCall call)
{
    Fault& f = g_faults[static_cast<size_t>(call)];
    if (f.times <= 0) {
        return Verdict{DRV_ERROR_NONE, false};
    }
    if (f.skip > 0) {
        --f.skip;
        return Verdict{DRV_ERROR_NONE, false};
    }
    --f.times;
    return Verdict{f.code, f.nullHandle};
}

// Takes no lock itself, so the caller must hold the state mutex. Once the log has kMaxLog records
// new ones are dropped, but the count still rises, so CallCount can exceed the size of CallLog.
drvError_t Finish(HdcCall call, std::vector<long long> args, drvError_t result)
{
    ++g_callCounts[static_cast<size_t>(call)];
    if (g_log.size() < kMaxLog) {
        g_log.push_back(CallRecord{call, std::move(args), static_cast<int>(result)});
    }
    return result;
}

Session* HostSession(void* handle)
{
    auto it = State().sessions.find(handle);
    // A session still waiting for accept is in the map too, but is answered like an unknown
    // handle.
    if (it == State().sessions.end() || it->second->pendingOn != nullptr) {
        return nullptr;
    }
    return it->second.get();
}

// Destroys every registered object, so a pointer obtained from Find or HostSession before this
// call dangles afterwards; look the handle up again after any wait.
void ResetHdc()
{
    HdcState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    g_faults.fill(Fault{});
    g_callCounts.fill(0);
    g_log.clear();
    s.clients.clear();
    s.servers.clear();
    s.sessions.clear();
    s.sessionOrder.clear();
    s.msgs.clear();
    s.epolls.clear();
    s.segment = 524288;
    s.forgedTimes = 0;
    s.peerHook = nullptr;
    s.connectHook = nullptr;
    s.defaultAttrs = kDefaultAttrs;
    s.deviceIds.reset();
    s.phyIds.clear();
    // Wakes waiting calls, since the session or epoll they wait on has just been removed.
    s.changed.notify_all();
}

void FailCall(HdcCall call, drvError_t code, int times, int skip)
{
    SetFault(call, code, false, times, skip);
}

// With DRV_ERROR_NONE as the code, Create reports success yet hands out NULL and registers
// nothing.
void NullHandle(HdcCall call, int times, int skip)
{
    SetFault(call, DRV_ERROR_NONE, true, times, skip);
}

void ForgeBufferLength(int len, int times)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().forgedLen = len;
    State().forgedTimes = times;
}

void SetSegmentSize(uint32_t maxSegment)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().segment = maxSegment;
}

// Returns a copy, so the caller can read it without the lock while calls go on being logged.
std::vector<CallRecord> CallLog()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    return g_log;
}

unsigned long CallCount(HdcCall call)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    return g_callCounts[static_cast<size_t>(call)];
}

unsigned long LiveCount(Live what)
{
    HdcState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    switch (what) {
        case Live::Clients:
            return s.clients.size();
        case Live::Servers:
            return s.servers.size();
        case Live::Sessions: {
            unsigned long open = 0;
            for (const auto& entry : s.sessions) {
                // Counts only sessions a host holds: three entries with one still pending give 2.
                open += entry.second->pendingOn == nullptr ? 1 : 0;
            }
            return open;
        }
        case Live::Messages:
            return s.msgs.size();
        case Live::Epolls:
            return s.epolls.size();
    }
    return 0;
}

void SetPeerHook(PacketHook hook)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().peerHook = std::move(hook);
}

void SetConnectHook(ConnectHook hook)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().connectHook = std::move(hook);
}

// Lasts until ResetHdc, which restores kDefaultAttrs and so also drops attributes added here.
void SetDefaultSessionAttr(int attr, int value)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().defaultAttrs[attr] = value;
}

}  // namespace velmar_hal
