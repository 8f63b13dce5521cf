#include "utrace/ringbuffer/trace_rb_slot.h"

#include <cstring>

namespace {

constexpr size_t kWord = sizeof(uint64_t);

size_t MetaOffset(uint32_t bufSize, uint32_t msgSize)
{
    size_t end = sizeof(RbLog) + static_cast<size_t>(bufSize) * msgSize;
    return (end + kWord - 1) / kWord * kWord;
}

bool Aligned(const void* p)
{
    return reinterpret_cast<uintptr_t>(p) % kWord == 0;
}

}  // namespace

static_assert(sizeof(RbLog) % sizeof(uint64_t) == 0, "records start 8-byte aligned");

size_t RbLogAllocSize(uint32_t bufSize, uint32_t msgSize)
{
    return MetaOffset(bufSize, msgSize) + static_cast<size_t>(bufSize) * sizeof(RbSlotMeta) + msgSize;
}

uint8_t* RbLogRecords(const RbLog* rb)
{
    return reinterpret_cast<uint8_t*>(const_cast<RbLog*>(rb)) + sizeof(RbLog);
}

RbSlotMeta* RbLogMetaOf(const RbLog* rb, uint32_t slot)
{
    uint8_t* base = reinterpret_cast<uint8_t*>(const_cast<RbLog*>(rb));
    return reinterpret_cast<RbSlotMeta*>(base + MetaOffset(rb->head.bufSize, rb->head.msgSize)) + slot;
}

RbLogMsg* RbLogScratch(const RbLog* rb)
{
    return reinterpret_cast<RbLogMsg*>(RbLogMetaOf(rb, rb->head.bufSize));
}

void RbSharedStore(void* sharedDst, const void* src, size_t len)
{
    auto* d = static_cast<uint8_t*>(sharedDst);
    auto* s = static_cast<const uint8_t*>(src);
    for (; len > 0 && !Aligned(d); --len) {
        __atomic_store_n(d++, *s++, __ATOMIC_RELEASE);
    }
    for (; len >= kWord; len -= kWord, d += kWord, s += kWord) {
        uint64_t word;
        std::memcpy(&word, s, kWord);
        __atomic_store_n(reinterpret_cast<uint64_t*>(d), word, __ATOMIC_RELEASE);
    }
    for (; len > 0; --len) {
        __atomic_store_n(d++, *s++, __ATOMIC_RELEASE);
    }
}

void RbSharedLoad(void* dst, const void* sharedSrc, size_t len)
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

bool RbLogLoadStable(const RbLog* rb, uint32_t slot, void* dst, size_t len, RbSlotRead* read)
{
    const RbSlotMeta* meta = RbLogMetaOf(rb, slot);
    const uint64_t before = __atomic_load_n(&meta->seq, __ATOMIC_ACQUIRE);
    // Acquire loads: one that sees a byte of a newer write also sees that write's odd sequence below.
    RbSharedLoad(dst, TraceRbLogGetMsgByIndex(rb, slot), len);
    read->index = __atomic_load_n(&meta->index, __ATOMIC_ACQUIRE);
    const uint64_t after = __atomic_load_n(&meta->seq, __ATOMIC_RELAXED);
    read->seq = before;
    return before == after && before % 2 == 0;
}

RbMsgHead RbLogHeadOf(const void* msg)
{
    RbMsgHead head;
    std::memcpy(&head, msg, sizeof(head));
    return head;
}
