// Creation, destruction and lock-free writing of ring buffers.
#include "utrace/ringbuffer/trace_rb_log.h"

#include "cbnd/cbnd.h"
#include "utils/trace_system.h"
#include "utils/trace_time.h"
#include "utrace/ringbuffer/trace_rb_slot.h"
#include "utrace/util/trace_log.h"

namespace {

constexpr uint32_t kHeadSize = sizeof(RbMsgHead);

TraStatus TraceRbLogCheckParam(const char* name, const TraceAttr* attr)
{
    if (name == nullptr) {
        TRACE_LOG_NULL_PTR("name");
        return TRACE_FAILURE;
    }
    if (attr == nullptr) {
        TRACE_LOG_NULL_PTR("attr");
        return TRACE_FAILURE;
    }
    if (attr->msgNum != 0 && attr->msgNum > RB_LOG_MAX_MSG_NUM) {
        TRACE_LOGE("[%s] msg num %u out of range [%u, %u]", name, static_cast<uint32_t>(attr->msgNum), 1U,
                   RB_LOG_MAX_MSG_NUM);
        return TRACE_FAILURE;
    }
    if (attr->msgSize != 0 && (attr->msgSize < RB_LOG_MIN_MSG_TXT_SIZE || attr->msgSize > RB_LOG_MAX_MSG_TXT_SIZE)) {
        TRACE_LOGE("[%s] msg size %u out of range [%u, %u]", name, static_cast<uint32_t>(attr->msgSize),
                   RB_LOG_MIN_MSG_TXT_SIZE, RB_LOG_MAX_MSG_TXT_SIZE);
        return TRACE_FAILURE;
    }
    return TRACE_SUCCESS;
}

TraStatus TraceRbLogInitDataStruct(RbLog* rb, const TraceStructEntry* handle)
{
    if (handle == nullptr) {
        return TRACE_SUCCESS;
    }
    if (handle->list == nullptr) {
        TRACE_LOGE("[%s] struct list is invald.", handle->name);
        return TRACE_FAILURE;
    }
    if (strncpy_s(rb->entry.name, sizeof(rb->entry.name), handle->name, sizeof(handle->name) - 1) != CBND_EOK) {
        TRACE_LOGE("[%s] strncpy_s data struct name failed.", handle->name);
        return TRACE_FAILURE;
    }
    rb->entry.list = handle->list;
    return TRACE_SUCCESS;
}

void TraceRbLogInitTime(RbLog* rb)
{
    const uint64_t r1 = GetRealTime();
    const uint64_t c1 = GetCPUCycleCounter();
    const uint64_t c2 = GetCPUCycleCounter();
    const uint64_t r2 = GetRealTime();
    rb->head.realTime = (r1 + r2) >> 1U;
    rb->head.monotonicTime = (c1 + c2) >> 1U;
    TRACE_LOGI("realTime %llu", static_cast<unsigned long long>(rb->head.realTime));
    TRACE_LOGI("monotonicTime %llu", static_cast<unsigned long long>(rb->head.monotonicTime));
}

// Checks a submit's arguments and gives the length stored: at most msgTxtSize bytes.
bool TraceRbLogCheckWrite(const RbLog* rb, const char* buffer, uint32_t bufSize, uint32_t* len)
{
    if (rb == nullptr) {
        TRACE_LOG_NULL_PTR("rb");
        return false;
    }
    if (buffer == nullptr) {
        TRACE_LOG_NULL_PTR("buffer");
        return false;
    }
    if (bufSize == 0) {
        TRACE_LOGE("invalid bufSize 0");
        return false;
    }
    *len = bufSize;
    if (bufSize > rb->head.msgTxtSize) {
        TRACE_LOGW("[%s] msg size %u exceeded ringbuffer msg size %u, truncated.", rb->head.name, bufSize,
                   rb->head.msgTxtSize);
        *len = rb->head.msgTxtSize;
    }
    return true;
}

// Taking an index only has to be unique; the slot's busy flag and sequence order the data.
inline uint64_t TraceRbLogNextIndex(RbLog* rb)
{
    return __atomic_fetch_add(&rb->head.writeIdx, 1U, __ATOMIC_RELAXED);
}

// A write that loses its record: counted, and one warning per round of the ring.
TraStatus TraceRbLogRefuse(RbLog* rb, uint32_t mask, const char* reason, const char* buffer, uint32_t len,
                           uint32_t slot)
{
    const uint32_t before = __atomic_fetch_add(&rb->head.errCount, 1U, __ATOMIC_RELAXED);
    if ((before & mask) == 0) {
        TRACE_LOGW("[%s] write msg [%.*s] in to index %u faild, %s", rb->head.name, static_cast<int>(len), buffer,
                   slot, reason);
    }
    return TRACE_FAILURE;
}

// Fills the slot of write index `index`. Between taking the index and claiming the slot a writer
// can be overtaken: others go round the ring and one with index + bufSize fills the same slot. The
// newest record must win, so a writer whose index is older than the record the slot holds gives up.
inline TraStatus TraceRbLogFillSlot(RbLog* rb, uint64_t index, uint64_t now, const char* buffer, uint32_t len)
{
    // Fields on the control block's read-only line, read once.
    const uint32_t mask = rb->head.mask;
    const uint64_t base = rb->head.monotonicTime;
    const uint32_t slot = static_cast<uint32_t>(index) & mask;
    RbLogMsg* msg = TraceRbLogMsgAt(rb, slot);
    uint8_t* busy = TraceRbLogBusyByte(msg);
    uint64_t* seq = TraceRbLogSeqOf(rb, slot);
    // The slot's lines were last written by other writers, most likely on other cores: fetch the
    // sequence line and the end of the text for writing while the claim fetches the head's line.
    __builtin_prefetch(seq, 1);
    __builtin_prefetch(TraceRbLogTxtOf(msg) + len - 1U, 1);
    uint8_t idle = 0;
    if (!__atomic_compare_exchange_n(busy, &idle, 1U, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED)) {
        return TraceRbLogRefuse(rb, mask, "buffer is busy", buffer, len, slot);
    }
    // Only the holder of the busy byte changes the sequence; the claim above ordered the last change.
    const uint64_t held = __atomic_load_n(seq, __ATOMIC_RELAXED);
    if (TraceRbLogSeqIndex(held) > index) {
        __atomic_store_n(busy, 0U, __ATOMIC_RELEASE);
        return TraceRbLogRefuse(rb, mask, "buffer holds a newer msg", buffer, len, slot);
    }
    // Release stores below publish this odd sequence to any reader that sees their bytes.
    __atomic_store_n(seq, TraceRbLogSeqFilling(index), __ATOMIC_RELAXED);
    TraceRbLogSharedStore(TraceRbLogTxtOf(msg), buffer, len);
    const RbMsgHead head = {now - base, len, 1U, {0, 0, 0}};
    TraceRbLogSharedStore(msg, &head, offsetof(RbMsgHead, busy));
    __atomic_store_n(seq, TraceRbLogSeqWhole(index), __ATOMIC_RELEASE);
    __atomic_store_n(busy, 0U, __ATOMIC_RELEASE);
    return TRACE_SUCCESS;
}

}  // namespace

RbLog* TraceRbLogCreate(const char* name, const TraceAttr* attr)
{
    if (TraceRbLogCheckParam(name, attr) != TRACE_SUCCESS) {
        return nullptr;
    }
    uint32_t bufSize = attr->msgNum == 0 ? RB_LOG_MAX_MSG_NUM : attr->msgNum;
    const uint32_t msgTxtSize = attr->msgSize == 0 ? RB_LOG_DEFAULT_MSG_TXT_SIZE : attr->msgSize;
    const uint32_t rounded = GetNearestPoewerOfTwo(bufSize);
    if (rounded != bufSize) {
        bufSize = rounded;
        TRACE_LOGW("[%s] buffer size if not power of 2, resize to %u", name, bufSize);
    }
    const uint32_t msgSize = msgTxtSize + kHeadSize;
    const uint32_t space = msgSize * bufSize;
    if (space > RB_LOG_MAX_SPACE) {
        TRACE_LOGE("[%s] buffer space %zu exceed max buffer space %u", name, static_cast<size_t>(space),
                   RB_LOG_MAX_SPACE);
        return nullptr;
    }
    const size_t total = TraceRbLogAllocSize(bufSize, msgSize);
    auto* rb = static_cast<RbLog*>(TraceRbLogAlloc(total));
    if (rb == nullptr) {
        TRACE_LOGE("[%s] malloc ring buffer failed.", name);
        return nullptr;
    }
    errno_t rc = strcpy_s(rb->head.name, sizeof(rb->head.name), name);
    if (rc != CBND_EOK) {
        TRACE_LOGE("[%s] strcpy_s ring buffer name failed, ret : %d.", name, rc);
        TraceFree(rb);
        return nullptr;
    }
    if (TraceRbLogInitDataStruct(rb, attr->handle) != TRACE_SUCCESS) {
        TRACE_LOGE("[%s] init data struct failed.", name);
        TraceFree(rb);
        return nullptr;
    }
    rb->head.readIdx = 0;
    rb->head.readOrder = -1;
    rb->head.writeIdx = 0;
    rb->head.bufSize = bufSize;
    rb->head.msgSize = msgSize;
    rb->head.msgTxtSize = msgTxtSize;
    rb->head.mask = bufSize - 1U;
    rb->head.errCount = 0;
    TraceRbLogInitTime(rb);
    TRACE_LOGI("[%s] create ring buffer success, msgSize %u, msgTxtSize %u, bufferSize %u, msg space %u, "
               "total space %u",
               name, msgSize, msgTxtSize, bufSize, msgSize, static_cast<uint32_t>(total));
    return rb;
}

void TraceRbLogDestroy(RbLog* rb)
{
    TraceFree(rb);
}

TraStatus TraceRbLogWriteRbMsg(RbLog* rb, const char* buffer, uint32_t bufSize)
{
    uint32_t len = 0;
    if (!TraceRbLogCheckWrite(rb, buffer, bufSize, &len)) {
        return TRACE_FAILURE;
    }
    const uint64_t now = TraceReadCounter();
    return TraceRbLogFillSlot(rb, TraceRbLogNextIndex(rb), now, buffer, len);
}

uint64_t TraceRbLogTakeIndex(RbLog* rb)
{
    return TraceRbLogNextIndex(rb);
}

TraStatus TraceRbLogWriteRbMsgAt(RbLog* rb, uint64_t index, const char* buffer, uint32_t bufSize)
{
    uint32_t len = 0;
    if (!TraceRbLogCheckWrite(rb, buffer, bufSize, &len)) {
        return TRACE_FAILURE;
    }
    return TraceRbLogFillSlot(rb, index, TraceReadCounter(), buffer, len);
}

uint64_t TraceRbLogMsgTime(const RbLog* rb, uint64_t cycle)
{
    return rb->head.realTime + TraceCycleToNs(cycle);
}
