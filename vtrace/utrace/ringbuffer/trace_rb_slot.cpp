#include "utrace/ringbuffer/trace_rb_slot.h"

#include "utrace/util/trace_log.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kWord = sizeof(uint64_t);

bool Aligned(const void* p)
{
    return reinterpret_cast<uintptr_t>(p) % kWord == 0;
}

}  // namespace

static_assert(sizeof(RbLog) % TRACE_CACHE_LINE == 0, "records start on a cache line");
static_assert(RB_LOG_MAX_MSG_NUM * 16U / TRACE_CACHE_LINE * (TRACE_CACHE_LINE / kWord) >= RB_LOG_MAX_MSG_NUM,
              "every slot's word fits on its line");

size_t TraceRbLogAllocSize(uint32_t bufSize, uint32_t msgSize)
{
    const size_t end = TraceRbLogSeqAreaOffset(bufSize, msgSize) +
                       static_cast<size_t>(TraceRbLogSeqLines(bufSize)) * TRACE_CACHE_LINE + msgSize;
    return (end + TRACE_CACHE_LINE - 1U) / TRACE_CACHE_LINE * TRACE_CACHE_LINE;
}

void* TraceRbLogAlloc(size_t size)
{
    void* block = nullptr;
    if (posix_memalign(&block, TRACE_CACHE_LINE, size) != 0) {
        TRACE_LOGE("malloc failed, size=%zu.", size);
        return nullptr;
    }
    std::memset(block, 0, size);
    return block;
}

RbLogMsg* TraceRbLogGetMsgByIndex(const RbLog* rb, uint32_t index)
{
    return TraceRbLogMsgAt(rb, index);
}

void TraceRbLogSharedLoad(void* dst, const void* sharedSrc, size_t len)
{
    auto* d = static_cast<uint8_t*>(dst);
    auto* s = static_cast<const uint8_t*>(sharedSrc);
    for (; len > 0 && !Aligned(s); --len) {
        *d++ = __atomic_load_n(s++, __ATOMIC_ACQUIRE);
    }
    for (; len >= kWord; len -= kWord, d += kWord, s += kWord) {
        uint64_t word = __atomic_load_n(reinterpret_cast<const uint64_t*>(s), __ATOMIC_ACQUIRE);
        std::memcpy(d, &word, kWord);
    }
    for (; len > 0; --len) {
        *d++ = __atomic_load_n(s++, __ATOMIC_ACQUIRE);
    }
}

namespace {

// Runs `load` between two reads of the slot's sequence; true when no writer held or changed the
// slot meanwhile.
template <typename Load>
bool LoadBetweenSeqs(const RbLog* rb, uint32_t slot, RbSlotRead* read, Load load)
{
    const uint64_t* seq = TraceRbLogSeqOf(rb, slot);
    const uint64_t before = __atomic_load_n(seq, __ATOMIC_ACQUIRE);
    // Acquire loads: one that sees a byte of a newer write also sees that write's odd sequence below.
    load(TraceRbLogMsgAt(rb, slot));
    const uint64_t after = __atomic_load_n(seq, __ATOMIC_RELAXED);
    read->seq = before;
    read->index = TraceRbLogSeqIndex(before);
    return before == after && before % 2 == 0;
}

}  // namespace

bool TraceRbLogLoadStable(const RbLog* rb, uint32_t slot, void* dst, size_t len, RbSlotRead* read)
{
    return LoadBetweenSeqs(rb, slot, read, [&](const RbLogMsg* src) { TraceRbLogSharedLoad(dst, src, len); });
}

bool TraceRbLogLoadStableRecord(const RbLog* rb, uint32_t slot, void* dst, RbSlotRead* read)
{
    return LoadBetweenSeqs(rb, slot, read, [&](const RbLogMsg* src) {
        TraceRbLogSharedLoad(dst, src, sizeof(RbMsgHead));
        // A torn head is caught by the sequences; its size is only kept inside the slot.
        const uint32_t txtSize = TraceRbLogHeadOf(dst).txtSize;
        TraceRbLogSharedLoad(TraceRbLogTxtOf(dst), TraceRbLogTxtOf(src),
                             txtSize < rb->head.msgTxtSize ? txtSize : rb->head.msgTxtSize);
    });
}

