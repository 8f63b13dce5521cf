#ifndef VTRACE_UTRACE_RINGBUFFER_TRACE_RB_SLOT_H
#define VTRACE_UTRACE_RINGBUFFER_TRACE_RB_SLOT_H

// The bottom layer of the ring: where each part of the allocation lies, the slot sequences, and
// the atomic copies that let readers run beside writers without a data race.

#include "utrace/ringbuffer/trace_rb_log.h"

#include <cstring>

// Sequence words of a slot: see trace_rb_log.h.
inline uint64_t TraceRbLogSeqFilling(uint64_t index)
{
    return 2U * index + 1U;
}
inline uint64_t TraceRbLogSeqWhole(uint64_t index)
{
    return 2U * index + 2U;
}
// Write index of the record a stable sequence names; 0 for a slot never written.
inline uint64_t TraceRbLogSeqIndex(uint64_t seq)
{
    return seq >= 2U ? seq / 2U - 1U : 0U;
}

size_t TraceRbLogAllocSize(uint32_t bufSize, uint32_t msgSize);
// A zero-filled ring allocation of `size` bytes, starting on a cache line; freed by TraceFree.
void* TraceRbLogAlloc(size_t size);

inline uint8_t* TraceRbLogRecords(const RbLog* rb)
{
    return reinterpret_cast<uint8_t*>(const_cast<RbLog*>(rb)) + sizeof(RbLog);
}

// The record in `slot`; the writer's own, inlined form of TraceRbLogGetMsgByIndex.
inline RbLogMsg* TraceRbLogMsgAt(const RbLog* rb, uint32_t slot)
{
    return reinterpret_cast<RbLogMsg*>(TraceRbLogRecords(rb) + static_cast<size_t>(rb->head.msgSize) * slot);
}

// The sequence area: whole cache lines after the records, at least 16 bytes per slot (a copy keeps
// its sort keys there), and at least one line for each of up to 16 neighbouring slots, the writers
// that run at once. Both counts are powers of two.
inline uint32_t TraceRbLogSeqLines(uint32_t bufSize)
{
    const uint32_t byRoom = bufSize * 16U / TRACE_CACHE_LINE;
    const uint32_t bySpread = bufSize < 16U ? bufSize : 16U;
    return byRoom > bySpread ? byRoom : bySpread;
}

inline size_t TraceRbLogSeqAreaOffset(uint32_t bufSize, uint32_t msgSize)
{
    const size_t end = sizeof(RbLog) + static_cast<size_t>(bufSize) * msgSize;
    return (end + TRACE_CACHE_LINE - 1U) / TRACE_CACHE_LINE * TRACE_CACHE_LINE;
}

inline void* TraceRbLogSeqArea(const RbLog* rb)
{
    return reinterpret_cast<uint8_t*>(const_cast<RbLog*>(rb)) +
           TraceRbLogSeqAreaOffset(rb->head.bufSize, rb->head.msgSize);
}

// Where the records and sequence words of a ring lie, read once for a pass over its slots.
// Neighbouring slots' words lie on different cache lines: slot s sits on line s mod (number of
// lines), so writers on neighbouring indices never share one.
struct RbSlotMap {
    uint8_t* records;
    uint64_t* seqs;
    size_t msgSize;
    uint32_t lineMask;
    uint32_t lineShift;

    RbLogMsg* Record(uint32_t slot) const { return reinterpret_cast<RbLogMsg*>(records + msgSize * slot); }
    uint64_t* Seq(uint32_t slot) const
    {
        return seqs + static_cast<size_t>(slot & lineMask) * (TRACE_CACHE_LINE / sizeof(uint64_t)) +
               (slot >> lineShift);
    }
};

inline RbSlotMap TraceRbLogSlotMap(const RbLog* rb)
{
    const uint32_t lines = TraceRbLogSeqLines(rb->head.bufSize);
    return {TraceRbLogRecords(rb), static_cast<uint64_t*>(TraceRbLogSeqArea(rb)), rb->head.msgSize, lines - 1U,
            static_cast<uint32_t>(__builtin_ctz(lines))};
}

// The sequence word of `slot`.
inline uint64_t* TraceRbLogSeqOf(const RbLog* rb, uint32_t slot)
{
    return TraceRbLogSlotMap(rb).Seq(slot);
}

// One record after the sequence area: the signal path's copy of the record it hands out.
inline RbLogMsg* TraceRbLogScratch(const RbLog* rb)
{
    return reinterpret_cast<RbLogMsg*>(static_cast<uint8_t*>(TraceRbLogSeqArea(rb)) +
                                       static_cast<size_t>(TraceRbLogSeqLines(rb->head.bufSize)) * TRACE_CACHE_LINE);
}

// Copies into shared memory with release stores, and out of it with acquire loads: a reader that
// sees any byte of a write also sees the sequence change that came before it. (Plain moves on
// x86_64; no fences, which ThreadSanitizer does not model.)
//
// Both split a range at 8-byte boundaries of the address: aligned words move as words, the bytes
// before the first and after the last boundary one by one. A writer's range (the text, the head's
// first 12 bytes) and a reader's (the whole record) start at different offsets, so a reader may
// load as one word bytes that a writer stored singly, or the busy byte another writer swapped.
// That is sound on both targets: each of these accesses is single-copy atomic at its own size and
// coherent with the others on the same bytes (x86-64 for any aligned access up to 8 bytes,
// AArch64's memory model for mixed-size accesses alike), and the release and acquire orders hold
// between accesses of any size. A word that mixes bytes of two writes is possible only while the
// slot's sequence changes, and the reader then drops what it read.
inline void TraceRbLogSharedStore(void* sharedDst, const void* src, size_t len)
{
    auto* d = static_cast<uint8_t*>(sharedDst);
    auto* s = static_cast<const uint8_t*>(src);
    for (; len > 0 && reinterpret_cast<uintptr_t>(d) % sizeof(uint64_t) != 0; --len) {
        __atomic_store_n(d++, *s++, __ATOMIC_RELEASE);
    }
    for (; len >= sizeof(uint64_t); len -= sizeof(uint64_t), d += sizeof(uint64_t), s += sizeof(uint64_t)) {
        uint64_t word;
        __builtin_memcpy(&word, s, sizeof(word));
        __atomic_store_n(reinterpret_cast<uint64_t*>(d), word, __ATOMIC_RELEASE);
    }
    for (; len > 0; --len) {
        __atomic_store_n(d++, *s++, __ATOMIC_RELEASE);
    }
}
inline void TraceRbLogSharedLoad(void* dst, const void* sharedSrc, size_t len)
{
    auto* d = static_cast<uint8_t*>(dst);
    auto* s = static_cast<const uint8_t*>(sharedSrc);
    for (; len > 0 && reinterpret_cast<uintptr_t>(s) % sizeof(uint64_t) != 0; --len) {
        *d++ = __atomic_load_n(s++, __ATOMIC_ACQUIRE);
    }
    for (; len >= sizeof(uint64_t); len -= sizeof(uint64_t), d += sizeof(uint64_t), s += sizeof(uint64_t)) {
        const uint64_t word = __atomic_load_n(reinterpret_cast<const uint64_t*>(s), __ATOMIC_ACQUIRE);
        __builtin_memcpy(d, &word, sizeof(word));
    }
    for (; len > 0; --len) {
        *d++ = __atomic_load_n(s++, __ATOMIC_ACQUIRE);
    }
}

// A record as read from a live slot.
typedef struct {
    uint64_t seq;    // the slot's sequence during the read
    uint64_t index;  // write index of the record
} RbSlotRead;

// Runs `load` on the record in `slot` between two reads of the slot's sequence; true when no writer
// held or changed the slot meanwhile.
template <typename Load>
inline bool TraceRbLogLoadBetweenSeqs(const RbSlotMap& map, uint32_t slot, RbSlotRead* read, Load load)
{
    const uint64_t* seq = map.Seq(slot);
    const uint64_t before = __atomic_load_n(seq, __ATOMIC_ACQUIRE);
    // Acquire loads: one that sees a byte of a newer write also sees that write's odd sequence below.
    load(map.Record(slot));
    const uint64_t after = __atomic_load_n(seq, __ATOMIC_RELAXED);
    read->seq = before;
    read->index = TraceRbLogSeqIndex(before);
    return before == after && before % 2 == 0;
}

// Copies the record in `slot` (its first `len` bytes) into `dst` and tells whether it was stable:
// no writer held or changed it during the copy.
bool TraceRbLogLoadStable(const RbLog* rb, uint32_t slot, void* dst, size_t len, RbSlotRead* read);
// Parts of a record by byte offset: records of a ring whose size is not a multiple of 8 lie
// unaligned, so they are never accessed through their struct members.
inline uint8_t* TraceRbLogBusyByte(const void* msg)
{
    return static_cast<uint8_t*>(const_cast<void*>(msg)) + offsetof(RbMsgHead, busy);
}
inline char* TraceRbLogTxtOf(const void* msg)
{
    return static_cast<char*>(const_cast<void*>(msg)) + sizeof(RbMsgHead);
}

// Head fields of a record in private memory, where it may lie unaligned.
inline RbMsgHead TraceRbLogHeadOf(const void* msg)
{
    RbMsgHead head;
    std::memcpy(&head, msg, sizeof(head));
    return head;
}

#endif
