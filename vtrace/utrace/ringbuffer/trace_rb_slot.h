#ifndef VTRACE_UTRACE_RINGBUFFER_TRACE_RB_SLOT_H
#define VTRACE_UTRACE_RINGBUFFER_TRACE_RB_SLOT_H

// Slot access shared by the writer and the readers of a ring: where each part of the allocation
// lies, and the atomic byte copies that let readers run beside writers without a data race.

#include "utrace/ringbuffer/trace_rb_log.h"

// Beside each record, outside its head: the slot's sequence (odd while a writer fills the slot)
// and the write index of the record it holds, which orders records that share a counter value.
typedef struct {
    uint64_t seq;
    uint64_t index;
} RbSlotMeta;

size_t RbLogAllocSize(uint32_t bufSize, uint32_t msgSize);
uint8_t* RbLogRecords(const RbLog* rb);
RbSlotMeta* RbLogMetaOf(const RbLog* rb, uint32_t slot);
// One record after the slot metadata: the signal path's copy of the record it hands out.
RbLogMsg* RbLogScratch(const RbLog* rb);

// Copies into shared memory with release stores, and out of it with acquire loads: a reader that
// sees any byte of a write also sees the sequence change that came before it. (Plain moves on
// x86_64; no fences, which ThreadSanitizer does not model.)
void RbSharedStore(void* sharedDst, const void* src, size_t len);
void RbSharedLoad(void* dst, const void* sharedSrc, size_t len);

// A record as read from a live slot.
typedef struct {
    uint64_t seq;    // the slot's sequence during the read
    uint64_t index;  // write index of the record
} RbSlotRead;

// Copies the record in `slot` (its first `len` bytes) into `dst` and tells whether it was stable:
// no writer held or changed it during the copy.
bool RbLogLoadStable(const RbLog* rb, uint32_t slot, void* dst, size_t len, RbSlotRead* read);

// Parts of a record by byte offset: records of a ring whose size is not a multiple of 8 lie
// unaligned, so they are never accessed through their struct members.
inline uint8_t* RbBusyByte(const void* msg)
{
    return static_cast<uint8_t*>(const_cast<void*>(msg)) + offsetof(RbMsgHead, busy);
}
inline char* RbTxtOf(const void* msg)
{
    return static_cast<char*>(const_cast<void*>(msg)) + sizeof(RbMsgHead);
}

// Head fields of a record in private memory, where it may lie unaligned.
RbMsgHead RbLogHeadOf(const void* msg);

#endif
