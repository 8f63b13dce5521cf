// Reading the live ring inside a signal handler: no lock, no allocation, no log record. Each read
// scans all slots for the oldest stable record after a cursor and copies it into the ring's
// scratch record, so a writer that reuses the slot cannot change what the caller writes out.
#include "utils/trace_time.h"
#include "utrace/ringbuffer/trace_rb_log.h"
#include "utrace/ringbuffer/trace_rb_slot.h"

namespace {

// Position of a record in read order: by cycle, then by write index for equal cycles.
struct RbCursor {
    uint64_t cycle;
    int64_t order;  // -1: before every record of `cycle`
};

bool TraceRbLogAfter(uint64_t cycle, uint64_t index, const RbCursor& cursor)
{
    return cycle > cursor.cycle || (cycle == cursor.cycle && static_cast<int64_t>(index) > cursor.order);
}

bool TraceRbLogBefore(uint64_t cycle, uint64_t index, const RbCursor& other)
{
    return cycle < other.cycle || (cycle == other.cycle && static_cast<int64_t>(index) < other.order);
}

// The oldest usable record after `cursor`, as it stood when scanned; false when there is none.
bool TraceRbLogGetOldestMsg(const RbLog* rb, const RbCursor& cursor, uint32_t* slotOut, RbSlotRead* readOut)
{
    bool found = false;
    RbCursor best = {0, 0};
    for (uint32_t slot = 0; slot < rb->head.bufSize; ++slot) {
        RbMsgHead head;
        RbSlotRead read;
        if (!TraceRbLogLoadStable(rb, slot, &head, sizeof(head), &read) || head.busy != 0 || head.txtSize == 0 ||
            !TraceRbLogAfter(head.cycle, read.index, cursor)) {
            continue;
        }
        if (!found || TraceRbLogBefore(head.cycle, read.index, best)) {
            best = {head.cycle, static_cast<int64_t>(read.index)};
            *slotOut = slot;
            *readOut = read;
            found = true;
        }
    }
    return found;
}

// Copies the oldest record after `cursor` into the scratch record. When its slot changed between
// the scan and the copy the scan is repeated, at most once per slot, so that writers that keep
// rewriting cannot hold the reader.
bool TraceRbLogTakeOldest(RbLog* rb, const RbCursor& cursor, uint32_t* slot, RbSlotRead* read)
{
    RbLogMsg* scratch = TraceRbLogScratch(rb);
    for (uint32_t attempt = 0; attempt <= rb->head.bufSize; ++attempt) {
        RbSlotRead scanned;
        if (!TraceRbLogGetOldestMsg(rb, cursor, slot, &scanned)) {
            return false;
        }
        if (TraceRbLogLoadStable(rb, *slot, scratch, rb->head.msgSize, read) && read->seq == scanned.seq) {
            return true;
        }
    }
    return false;
}

// Marks the record consumed unless a writer has already replaced it. Holding the busy byte keeps
// writers out; readers beside this one see the old size or 0, and either way a whole record, so
// the sequence stays as it is. A writer that holds the byte with the sequence unchanged is about
// to change it or, overtaken, to give up untouched: the claim is retried for a bounded while, so
// that the record is not handed out again.
void TraceRbLogConsume(RbLog* rb, uint32_t slot, uint64_t seqRead)
{
    constexpr uint32_t kClaimTries = 1000;
    RbLogMsg* msg = TraceRbLogMsgAt(rb, slot);
    uint8_t* busy = TraceRbLogBusyByte(msg);
    const uint64_t* seq = TraceRbLogSeqOf(rb, slot);
    for (uint32_t attempt = 0; attempt < kClaimTries; ++attempt) {
        uint8_t idle = 0;
        if (__atomic_compare_exchange_n(busy, &idle, 1U, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED)) {
            if (__atomic_load_n(seq, __ATOMIC_RELAXED) == seqRead) {
                const uint32_t empty = 0;
                TraceRbLogSharedStore(reinterpret_cast<uint8_t*>(msg) + offsetof(RbMsgHead, txtSize), &empty,
                                      sizeof(empty));
            }
            __atomic_store_n(busy, 0U, __ATOMIC_RELEASE);
            return;
        }
        if (__atomic_load_n(seq, __ATOMIC_ACQUIRE) != seqRead) {
            return;
        }
    }
}

uint32_t TraceRbLogShownLen(const RbLog* rb, const RbMsgHead& head)
{
    return head.txtSize < rb->head.msgTxtSize ? head.txtSize : rb->head.msgTxtSize;
}

}  // namespace

void TraceRbLogPrepareForRead(RbLog* rb)
{
    rb->head.readIdx = 0;
    rb->head.readOrder = -1;
}

TraStatus TraceRbLogReadRbMsgSafe(RbLog* rb, char* timeStr, uint32_t timeStrSize, char** buffer)
{
    if (rb->head.readIdx >= rb->head.bufSize) {
        return TRACE_RING_BUFFER_EMPTY;
    }
    uint32_t slot = 0;
    RbSlotRead read;
    if (!TraceRbLogTakeOldest(rb, RbCursor{0, -1}, &slot, &read)) {
        return TRACE_RING_BUFFER_EMPTY;
    }
    RbLogMsg* scratch = TraceRbLogScratch(rb);
    const RbMsgHead head = TraceRbLogHeadOf(scratch);
    TraStatus ret = TimestampToStrSafe(TraceRbLogMsgTime(rb, head.cycle), timeStr, timeStrSize);
    if (ret != TRACE_SUCCESS) {
        return ret;
    }
    char* txt = TraceRbLogTxtOf(scratch);
    txt[head.txtSize < rb->head.msgTxtSize ? head.txtSize : rb->head.msgTxtSize - 1U] = '\0';
    TraceRbLogConsume(rb, slot, read.seq);
    rb->head.readIdx++;
    *buffer = txt;
    return TRACE_SUCCESS;
}

TraStatus TraceRbLogReadOriRbMsgSafe(RbLog* rb, char** buffer, uint32_t* bufLen, uint64_t* cycle)
{
    if (rb->head.readIdx >= rb->head.bufSize) {
        return TRACE_RING_BUFFER_EMPTY;
    }
    // The caller keeps the cycle part of the cursor; the part that orders records sharing a cycle
    // lives in the ring and is reset by the preparation.
    const RbCursor cursor = {*cycle, rb->head.readOrder};
    uint32_t slot = 0;
    RbSlotRead read;
    if (!TraceRbLogTakeOldest(rb, cursor, &slot, &read)) {
        return TRACE_RING_BUFFER_EMPTY;
    }
    RbLogMsg* scratch = TraceRbLogScratch(rb);
    const RbMsgHead head = TraceRbLogHeadOf(scratch);
    *TraceRbLogBusyByte(scratch) = 0;
    *buffer = reinterpret_cast<char*>(scratch);
    *bufLen = static_cast<uint32_t>(sizeof(RbMsgHead)) + TraceRbLogShownLen(rb, head);
    *cycle = head.cycle;
    rb->head.readOrder = static_cast<int64_t>(read.index);
    rb->head.readIdx++;
    return TRACE_SUCCESS;
}
