// Driver messages of the channel stand-in and the packets they carry each way.
#include "hdc_state.h"

#include <chrono>

using velmar_hal::Finish;
using velmar_hal::HdcCall;
using velmar_hal::State;
using velmar_hal::TakeFault;

namespace velmar_hal {
namespace {

Msg* FindMsg(void* handle)
{
    return Find(State().msgs, handle);
}

// Moves one queued receive into `msg`.
int Deliver(Session& session, Msg& msg)
{
    // The caller must have checked that toHost is not empty.
    Unit unit = std::move(session.toHost.front());
    session.toHost.pop_front();
    for (std::optional<Bytes>& buffer : unit.buffers) {
        // A missing buffer becomes a NULL entry of length 0 and still counts: a PeerSend of a
        // 2-byte and an empty element gives a count of 2.
        if (!buffer) {
            msg.buffers.emplace_back(nullptr, 0);
            continue;
        }
        // The message owns the bytes, and its buffers list only points into them. Each block sits
        // behind its own unique_ptr, so the pointers handed out stay valid while received grows.
        msg.received.push_back(std::make_unique<Bytes>(std::move(*buffer)));
        Bytes& stored = *msg.received.back();
        msg.buffers.emplace_back(reinterpret_cast<char*>(stored.data()), static_cast<int>(stored.size()));
    }
    return static_cast<int>(unit.buffers.size());
}

// Does the work of halHdcRecv under its own lock and returns the bare code; the caller passes it
// to Finish.
drvError_t Receive(HDC_SESSION handle, drvHdcMsg* msgHandle, uint64_t flag, int* count, uint32_t timeout)
{
    HdcState& s = State();
    std::unique_lock<std::mutex> lock(s.mutex);
    Session* session = HostSession(handle);
    Msg* msg = FindMsg(msgHandle);
    // A message that still holds buffers was not reused: a fault of the caller.
    if (session == nullptr || msg == nullptr || count == nullptr || !msg->buffers.empty() ||
        flag > HDC_FLAG_WAIT_TIMEOUT) {
        return DRV_ERROR_INVALID_VALUE;
    }
    drvError_t code = TakeFault(HdcCall::Recv).code;
    if (code != DRV_ERROR_NONE) {
        return code;
    }
    // The timeout counts only with HDC_FLAG_WAIT_TIMEOUT; other blocking receives wait up to
    // kWaitCapMs. Comparing as unsigned sends very large timeouts to the cap instead of turning
    // them negative in the cast.
    int waitMs = flag == HDC_FLAG_WAIT_TIMEOUT && timeout < static_cast<uint32_t>(kWaitCapMs)
                     ? static_cast<int>(timeout)
                     : kWaitCapMs;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        // The host may close the session while the wait has released the mutex, so it is looked up
        // again in each round.
        session = HostSession(handle);
        if (session == nullptr) {
            return DRV_ERROR_SOCKET_CLOSE;
        }
        // Queued data is checked before peerClosed, so the host drains what was sent before it
        // learns of the close.
        if (!session->toHost.empty()) {
            // With holdPolls at 2, two non-blocking receives answer DRV_ERROR_NO_DATA and the
            // third delivers. A blocking receive ignores the hold and takes the data at once.
            if (flag == HDC_FLAG_NOWAIT && session->toHost.front().holdPolls > 0) {
                --session->toHost.front().holdPolls;
                return DRV_ERROR_NO_DATA;
            }
            *count = Deliver(*session, *msg);
            return DRV_ERROR_NONE;
        }
        if (session->peerClosed) {
            return DRV_ERROR_SOCKET_CLOSE;
        }
        if (flag == HDC_FLAG_NOWAIT) {
            return DRV_ERROR_NO_DATA;
        }
        // The deadline was fixed before the loop, so wakeups caused by other sessions do not
        // lengthen the wait.
        if (s.changed.wait_until(lock, deadline) == std::cv_status::timeout) {
            return DRV_ERROR_WAIT_TIMEOUT;
        }
    }
}

}  // namespace
}  // namespace velmar_hal

extern "C" {

drvError_t drvHdcGetCapacity(struct drvHdcCapacity* capacity)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    if (capacity == nullptr) {
        return Finish(HdcCall::GetCapacity, {}, DRV_ERROR_INVALID_VALUE);
    }
    // chanType is an input read from the caller's struct, hence only after the null check;
    // maxSegment is the output.
    std::vector<long long> args{static_cast<long long>(capacity->chanType)};
    drvError_t code = TakeFault(HdcCall::GetCapacity).code;
    if (code == DRV_ERROR_NONE) {
        capacity->maxSegment = State().segment;
    }
    return Finish(HdcCall::GetCapacity, args, code);
}

drvError_t drvHdcAllocMsg(HDC_SESSION session, struct drvHdcMsg** msg, int count)
{
    velmar_hal::HdcState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The session is only checked here. The message keeps no link to it, so it can be used with
    // another session, and closing the session does not free it.
    if (msg == nullptr || count <= 0 || velmar_hal::HostSession(session) == nullptr) {
        return Finish(HdcCall::AllocMsg, {count}, DRV_ERROR_INVALID_VALUE);
    }
    auto made = std::make_unique<velmar_hal::Msg>();
    made->capacity = count;
    return velmar_hal::Create(HdcCall::AllocMsg, {count}, s.msgs, std::move(made), msg);
}

drvError_t drvHdcFreeMsg(struct drvHdcMsg* msg)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    if (velmar_hal::FindMsg(msg) == nullptr) {
        return Finish(HdcCall::FreeMsg, {}, DRV_ERROR_INVALID_VALUE);
    }
    drvError_t code = TakeFault(HdcCall::FreeMsg).code;
    if (code == DRV_ERROR_NONE) {
        // Frees the received bytes as well, so pointers obtained from drvHdcGetMsgBuffer for them
        // end here. Memory given to drvHdcAddMsgBuffer stays the caller's.
        State().msgs.erase(msg);
    }
    return Finish(HdcCall::FreeMsg, {}, code);
}

drvError_t drvHdcReuseMsg(struct drvHdcMsg* msg)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    velmar_hal::Msg* target = velmar_hal::FindMsg(msg);
    if (target == nullptr) {
        return Finish(HdcCall::ReuseMsg, {}, DRV_ERROR_INVALID_VALUE);
    }
    drvError_t code = TakeFault(HdcCall::ReuseMsg).code;
    if (code == DRV_ERROR_NONE) {
        // Both lists go together, since buffers may point into received. A message must pass
        // through here, or be new, before it can receive, because Receive refuses one that still
        // holds buffers.
        target->buffers.clear();
        target->received.clear();
    }
    return Finish(HdcCall::ReuseMsg, {}, code);
}

drvError_t drvHdcAddMsgBuffer(struct drvHdcMsg* msg, char* buf, int len)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    velmar_hal::Msg* target = velmar_hal::FindMsg(msg);
    if (target == nullptr || buf == nullptr || len <= 0 ||
        static_cast<int>(target->buffers.size()) >= target->capacity) {
        return Finish(HdcCall::AddMsgBuffer, {len}, DRV_ERROR_INVALID_VALUE);
    }
    drvError_t code = TakeFault(HdcCall::AddMsgBuffer).code;
    if (code == DRV_ERROR_NONE) {
        // Keeps the pointer without copying, so the caller's memory must stay valid until
        // halHdcSend has copied it. A message allocated with count 2 refuses a third buffer.
        target->buffers.emplace_back(buf, len);
    }
    return Finish(HdcCall::AddMsgBuffer, {len}, code);
}

drvError_t drvHdcGetMsgBuffer(struct drvHdcMsg* msg, int index, char** buf, int* len)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    velmar_hal::Msg* target = velmar_hal::FindMsg(msg);
    if (target == nullptr || buf == nullptr || len == nullptr || index < 0 ||
        index >= static_cast<int>(target->buffers.size())) {
        return Finish(HdcCall::GetMsgBuffer, {index}, DRV_ERROR_INVALID_VALUE);
    }
    velmar_hal::Verdict v = TakeFault(HdcCall::GetMsgBuffer);
    if (v.code != DRV_ERROR_NONE) {
        return Finish(HdcCall::GetMsgBuffer, {index}, v.code);
    }
    *buf = v.nullHandle ? nullptr : target->buffers[index].first;
    *len = v.nullHandle ? 0 : target->buffers[index].second;
    // Only the length is forged, and only once the call has passed its checks and faults; the
    // pointer stays real. A refused call does not use up a forged length.
    if (State().forgedTimes > 0) {
        --State().forgedTimes;
        *len = State().forgedLen;
    }
    return Finish(HdcCall::GetMsgBuffer, {index}, DRV_ERROR_NONE);
}

// Does not wait: flag and timeout are passed to Finish, and flag is checked against its upper
// limit.
drvError_t halHdcSend(HDC_SESSION session, struct drvHdcMsg* msg, uint64_t flag, uint32_t timeout)
{
    velmar_hal::HdcState& s = State();
    std::unique_lock<std::mutex> lock(s.mutex);
    std::vector<long long> args{static_cast<long long>(flag), static_cast<long long>(timeout)};
    velmar_hal::Session* target = velmar_hal::HostSession(session);
    velmar_hal::Msg* source = velmar_hal::FindMsg(msg);
    if (target == nullptr || source == nullptr || source->buffers.empty() || flag > HDC_FLAG_NOWAIT) {
        return Finish(HdcCall::Send, args, DRV_ERROR_INVALID_VALUE);
    }
    // All buffers are checked before the first is sent, so a message goes out whole or not at all.
    // With the default segment, 524288 bytes pass and 524289 refuse the whole message.
    for (const auto& buffer : source->buffers) {
        if (static_cast<uint32_t>(buffer.second) > s.segment) {
            return Finish(HdcCall::Send, args, DRV_ERROR_INVALID_VALUE);
        }
    }
    drvError_t code = TakeFault(HdcCall::Send).code;
    // Checked after TakeFault, so an injected code wins over the peer's close.
    if (code == DRV_ERROR_NONE && target->peerClosed) {
        code = DRV_ERROR_SOCKET_CLOSE;
    }
    if (code != DRV_ERROR_NONE) {
        return Finish(HdcCall::Send, args, code);
    }
    // The packets are copied while the lock is held, so neither the queue nor the hook depends on
    // the caller's buffers afterwards.
    std::vector<velmar_hal::Bytes> packets;
    for (const auto& buffer : source->buffers) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.first);
        packets.emplace_back(bytes, bytes + buffer.second);
    }
    Finish(HdcCall::Send, args, DRV_ERROR_NONE);
    velmar_hal::PacketHook hook = s.peerHook;
    if (!hook) {
        for (auto& packet : packets) {
            target->toDevice.push_back(std::move(packet));
        }
        // Wakes a PeerRecv waiting for this packet.
        s.changed.notify_all();
        return DRV_ERROR_NONE;
    }
    // The hook runs without the lock because it may call PeerSend or PeerClose, which take the
    // same mutex. From here on target must not be used: the session may be closed by then, and the
    // hook gets only the handle.
    lock.unlock();
    for (const auto& packet : packets) {
        hook(session, packet);
    }
    return DRV_ERROR_NONE;
}

drvError_t halHdcRecv(HDC_SESSION session, struct drvHdcMsg* msg, int bufLen, uint64_t flag,
                      int* recvBufCount, uint32_t timeout)
{
    drvError_t code = velmar_hal::Receive(session, msg, flag, recvBufCount, timeout);
    // Receive has released its lock by now; holding one around it would deadlock. bufLen is only
    // passed to Finish and does not limit what is received.
    std::lock_guard<std::mutex> lock(State().mutex);
    return Finish(HdcCall::Recv,
                  {bufLen, static_cast<long long>(flag), static_cast<long long>(timeout)}, code);
}

}
