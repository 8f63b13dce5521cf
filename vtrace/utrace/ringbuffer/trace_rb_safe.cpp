// Reading the live ring inside a signal handler: no lock, no allocation, no log record. Each read
// scans all slots for the oldest stable record above a cursor and copies it into the ring's
// scratch record, so a writer that reuses the slot cannot change what the caller writes out.
#include "utils/trace_time.h"
#include "utrace/ringbuffer/trace_rb_log.h"
#include "utrace/ringbuffer/trace_rb_slot.h"

namespace {

// Position of a record in read order: by cycle, then by slot for equal cycles.
struct RbCursor {
    uint64_t cycle;
    int64_t slot;  // -1: before every slot of `cycle`
};

bool Above(uint64_t cycle, uint32_t slot, const RbCursor& cursor)
{
    return cycle > cursor.cycle || (cycle == cursor.cycle && static_cast<int64_t>(slot) > cursor.slot);
}

bool Usable(const RbMsgHead& head)
{
    return head.busy == 0 && head.txtSize != 0;
}

// The oldest usable record above `cursor`, as it stood when scanned; false when there is none.
bool TraceRbLogGetOldestMsg(const RbLog* rb, const RbCursor& cursor, uint32_t* slotOut, uint64_t* seqOut)
{
    bool found = false;
    RbCursor best = {0, 0};
    uint64_t bestSeq = 0;
    for (uint32_t slot = 0; slot < rb->head.bufSize; ++slot) {
        RbMsgHead head;
        uint64_t seq = 0;
        if (!RbLogLoadStable(rb, slot, &head, sizeof(head), &seq) || !Usable(head) ||
            !Above(head.cycle, slot, cursor)) {
            continue;
        }
        if (!found || head.cycle < best.cycle) {
            best = {head.cycle, slot};
            bestSeq = seq;
            found = true;
        }
    }
    *slotOut = static_cast<uint32_t>(best.slot);
    *seqOut = bestSeq;
    return found;
}

// Copies the oldest record above `cursor` into the scratch record. When its slot changed between
// the scan and the copy the scan is repeated, at most once per slot, so that writers that keep
// rewriting cannot hold the reader.
bool TakeOldest(RbLog* rb, const RbCursor& cursor, uint32_t* slot, uint64_t* seq)
{
    RbLogMsg* scratch = RbLogScratch(rb);
    for (uint32_t attempt = 0; attempt <= rb->head.bufSize; ++attempt) {
        uint64_t scanned = 0;
        if (!TraceRbLogGetOldestMsg(rb, cursor, slot, &scanned)) {
            return false;
        }
        if (RbLogLoadStable(rb, *slot, scratch, rb->head.msgSize, seq) && *seq == scanned) {
            return true;
        }
    }
    return false;
}

// Marks the record consumed unless a writer has already replaced it.
void Consume(RbLog* rb, uint32_t slot, uint64_t seqRead)
{
    RbLogMsg* msg = TraceRbLogGetMsgByIndex(rb, slot);
    uint8_t* busy = RbBusyByte(msg);
    uint8_t idle = 0;
    if (!__atomic_compare_exchange_n(busy, &idle, 1U, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED)) {
        return;
    }
    uint64_t* seq = RbLogSeqOf(rb, slot);
    if (__atomic_load_n(seq, __ATOMIC_RELAXED) == seqRead) {
        __atomic_store_n(seq, seqRead + 1U, __ATOMIC_RELAXED);
        const uint32_t empty = 0;
        RbSharedStore(reinterpret_cast<uint8_t*>(msg) + offsetof(RbMsgHead, txtSize), &empty, sizeof(empty));
        __atomic_store_n(seq, seqRead + 2U, __ATOMIC_RELEASE);
    }
    __atomic_store_n(busy, 0U, __ATOMIC_RELEASE);
}

}  // namespace

void TraceRbLogPrepareForRead(RbLog* rb)
{
    rb->head.readIdx = 0;
    rb->head.readSlot = -1;
}

TraStatus TraceRbLogReadRbMsgSafe(RbLog* rb, char* timeStr, uint32_t timeStrSize, char** buffer)
{
    if (rb->head.readIdx >= rb->head.bufSize) {
        return TRACE_RING_BUFFER_EMPTY;
    }
    uint32_t slot = 0;
    uint64_t seq = 0;
    if (!TakeOldest(rb, RbCursor{0, -1}, &slot, &seq)) {
        return TRACE_RING_BUFFER_EMPTY;
    }
    RbLogMsg* scratch = RbLogScratch(rb);
    const RbMsgHead head = RbLogHeadOf(scratch);
    TraStatus ret = TimestampToStrSafe(TraceRbLogMsgTime(rb, head.cycle), timeStr, timeStrSize);
    if (ret != TRACE_SUCCESS) {
        return ret;
    }
    char* txt = RbTxtOf(scratch);
    txt[head.txtSize < rb->head.msgTxtSize ? head.txtSize : rb->head.msgTxtSize - 1U] = '\0';
    Consume(rb, slot, seq);
    rb->head.readIdx++;
    *buffer = txt;
    return TRACE_SUCCESS;
}

TraStatus TraceRbLogReadOriRbMsgSafe(RbLog* rb, char** buffer, uint32_t* bufLen, uint64_t* cycle)
{
    if (rb->head.readIdx >= rb->head.bufSize) {
        return TRACE_RING_BUFFER_EMPTY;
    }
    // The caller keeps the cycle part of the cursor; the slot part, which orders records that share a
    // cycle, lives in the ring and is reset by the preparation.
    const RbCursor cursor = {*cycle, rb->head.readSlot};
    uint32_t slot = 0;
    uint64_t seq = 0;
    if (!TakeOldest(rb, cursor, &slot, &seq)) {
        return TRACE_RING_BUFFER_EMPTY;
    }
    RbLogMsg* scratch = RbLogScratch(rb);
    const RbMsgHead head = RbLogHeadOf(scratch);
    *RbBusyByte(scratch) = 0;
    *buffer = reinterpret_cast<char*>(scratch);
    *bufLen = static_cast<uint32_t>(sizeof(RbMsgHead)) +
              (head.txtSize < rb->head.msgTxtSize ? head.txtSize : rb->head.msgTxtSize);
    *cycle = head.cycle;
    rb->head.readSlot = static_cast<int32_t>(slot);
    rb->head.readIdx++;
    return TRACE_SUCCESS;
}
