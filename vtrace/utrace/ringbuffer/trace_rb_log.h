#ifndef VTRACE_UTRACE_RINGBUFFER_TRACE_RB_LOG_H
#define VTRACE_UTRACE_RINGBUFFER_TRACE_RB_LOG_H

// Lock-free ring buffer of trace records. Any number of threads write at once; when the ring is
// full the newest record overwrites the oldest, and a writer whose slot is still being filled by
// another loses its record (counted) instead of waiting.
//
// Each slot has a sequence word beside the record, taken from the write index of the record it
// holds: 2 * index + 1 while a writer fills the slot, 2 * index + 2 once the record is whole, 0
// while the slot was never written. Readers that run concurrently with writers (the copy of a
// normal save, the signal path) accept a record only when its sequence was even and unchanged
// across the read, so a record rewritten during the read is never taken, even when both writes
// carry the same counter value; the index it names orders records whose counter values are equal,
// and lets a writer that was overtaken see that the slot already holds a newer record.
//
// Layout of the one allocation, which starts on a cache line: control block, description entry,
// bufSize records of msgSize bytes, then the slot sequences and one scratch record for the signal
// path. The control block keeps what writers only read on its first line, the write index alone on
// the second, and what readers and refused writers change on the third, beside the entry, so a
// submit moves the line of the write index and nothing else of the control block.

#include "utrace/trace_types.h"
#include "utrace/util/trace_list.h"

#define RB_LOG_MAX_MSG_NUM 1024U
#define RB_LOG_DEFAULT_MSG_TXT_SIZE 112U
#define RB_LOG_MIN_MSG_TXT_SIZE 64U
#define RB_LOG_MAX_MSG_TXT_SIZE 1024U
#define RB_LOG_MAX_SPACE 0x20000U

// Line size that writers on different cores must not share: 64 bytes on x86_64; 128 on AArch64,
// which covers the cores of 64- and of 128-byte lines.
#if defined(__aarch64__)
#define TRACE_CACHE_LINE 128U
#else
#define TRACE_CACHE_LINE 64U
#endif

#define RB_LOG_READ_ONLY_BYTES 64U
#define RB_LOG_ENTRY_BYTES 40U
#define RB_LOG_READER_BYTES 16U

typedef struct {
    // Set at creation, only read afterwards.
    char name[TRACE_NAME_LEN];
    uint64_t realTime;
    uint64_t monotonicTime;
    uint32_t bufSize;
    uint32_t mask;
    uint32_t msgSize;
    uint32_t msgTxtSize;
    uint8_t readOnlyPad[TRACE_CACHE_LINE - RB_LOG_READ_ONLY_BYTES];
    uint64_t writeIdx;  // atomic
    uint8_t writeIdxPad[TRACE_CACHE_LINE - sizeof(uint64_t) +
                        (TRACE_CACHE_LINE - RB_LOG_READER_BYTES - RB_LOG_ENTRY_BYTES)];
    uint32_t errCount;  // atomic
    uint32_t readIdx;
    int64_t readOrder;  // signal path: write index of the last raw record read, -1 before the first
} RbLogCtrl;

typedef struct {
    RbLogCtrl head;
    TraceStructEntry entry;
} RbLog;

static_assert(offsetof(RbLogCtrl, writeIdx) == TRACE_CACHE_LINE, "the write index begins the second line");
static_assert(offsetof(RbLogCtrl, errCount) >= 2 * TRACE_CACHE_LINE, "refusals and readers off both first lines");
static_assert(sizeof(TraceStructEntry) == RB_LOG_ENTRY_BYTES, "entry size the layout is planned for");
static_assert(offsetof(RbLog, entry) + sizeof(TraceStructEntry) == 3 * TRACE_CACHE_LINE &&
                  sizeof(RbLog) % TRACE_CACHE_LINE == 0,
              "records begin right after the entry, on a line of their own");

// Record head; also the record header of binary trace files.
typedef struct {
    uint64_t cycle;
    uint32_t txtSize;
    uint8_t busy;
    uint8_t reserve[3];
} RbMsgHead;

static_assert(sizeof(RbMsgHead) == 16, "record head is 16 bytes in trace files");
static_assert(offsetof(RbMsgHead, cycle) == 0 && offsetof(RbMsgHead, txtSize) == 8 &&
                  offsetof(RbMsgHead, busy) == 12 && offsetof(RbMsgHead, reserve) == 13,
              "record head layout of trace files");

typedef struct {
    RbMsgHead head;
    char txt[1];  // msgTxtSize bytes in the ring
} RbLogMsg;

extern "C" {
TRACE_EXPORT RbLog* TraceRbLogCreate(const char* name, const TraceAttr* attr);
TRACE_EXPORT void TraceRbLogDestroy(RbLog* rb);
TRACE_EXPORT TraStatus TraceRbLogWriteRbMsg(RbLog* rb, const char* buffer, uint32_t bufSize);
// The two steps of a submit, taken apart so that tests can let other writers overtake one between
// them: take a write index, then fill its slot (-1 when the slot already holds a newer record).
TRACE_EXPORT uint64_t TraceRbLogTakeIndex(RbLog* rb);
TRACE_EXPORT TraStatus TraceRbLogWriteRbMsgAt(RbLog* rb, uint64_t index, const char* buffer, uint32_t bufSize);

// A sorted copy for a normal save, read from its first record. The caller frees it with
// TraceRbLogDestroy, after destroying and freeing its field list when that is not the live one.
TRACE_EXPORT TraStatus TraceRbLogGetCopyOfRingBuffer(RbLog** newRb, const RbLog* rb);
// The same copy, into a buffer that the caller keeps across copies: `*buffer` of `*size` bytes,
// made, or replaced by a larger one, when `rb` needs more (the caller frees it with TraceFree).
// The copy stays valid until the next copy into the buffer; its field list is freed as above.
TRACE_EXPORT TraStatus TraceRbLogGetCopyInBuffer(RbLog** newRb, void** buffer, size_t* size, const RbLog* rb);
TRACE_EXPORT TraStatus TraceRbLogReadRbMsg(RbLog* rb, char* timeStr, uint32_t timeStrSize, char** buffer);
TRACE_EXPORT TraStatus TraceRbLogReadOriRbMsg(RbLog* rb, char** buffer, uint32_t* bufLen);
TRACE_EXPORT TraceList* TraceRbLogGetStructEntryList(const RbLog* rb);

// Signal path, on the live ring: no lock, no allocation, no log record. Records come out oldest
// first through the ring's scratch record, valid until the next read.
TRACE_EXPORT void TraceRbLogPrepareForRead(RbLog* rb);
// Consumes each record it returns.
TRACE_EXPORT TraStatus TraceRbLogReadRbMsgSafe(RbLog* rb, char* timeStr, uint32_t timeStrSize, char** buffer);
// `cycle` is the caller's cursor, 0 before the first read; records are not consumed.
TRACE_EXPORT TraStatus TraceRbLogReadOriRbMsgSafe(RbLog* rb, char** buffer, uint32_t* bufLen, uint64_t* cycle);

// Record `index` (a slot number): msgSize * index bytes after the entry.
TRACE_EXPORT RbLogMsg* TraceRbLogGetMsgByIndex(const RbLog* rb, uint32_t index);
// Wall-clock time of a record in nanoseconds since the epoch.
TRACE_EXPORT uint64_t TraceRbLogMsgTime(const RbLog* rb, uint64_t cycle);
}

#endif
