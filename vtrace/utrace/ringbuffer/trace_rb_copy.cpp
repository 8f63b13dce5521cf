// Copies of a ring for normal saves: taken beside running writers, sorted by time, read in order.
#include "cbnd/cbnd.h"
#include "utils/trace_system.h"
#include "utils/trace_time.h"
#include "utrace/ringbuffer/trace_rb_log.h"
#include "utrace/ringbuffer/trace_rb_slot.h"
#include "utrace/util/trace_log.h"

#include <algorithm>
#include <cstring>

namespace {

// In a copy the sequence area is free: it holds one sort key per slot. Records that changed
// during the copy sort last, the others by cycle, then by write order; the low bits carry the
// record's place in the copy.
typedef struct {
    uint64_t cycle;
    uint64_t orderSlot;
} RbSortKey;

constexpr uint32_t kSlotBits = 10;
constexpr uint64_t kSlotMask = (1ULL << kSlotBits) - 1U;
static_assert(RB_LOG_MAX_MSG_NUM <= (1U << kSlotBits), "a slot number fits in the key");
static_assert(sizeof(RbSortKey) == 16, "the sequence area keeps 16 bytes per slot");

RbSortKey* TraceRbLogSortKeys(const RbLog* copy)
{
    return static_cast<RbSortKey*>(TraceRbLogSeqArea(copy));
}

bool RbLogMsgCmp(const RbSortKey& a, const RbSortKey& b)
{
    return a.cycle != b.cycle ? a.cycle < b.cycle : a.orderSlot < b.orderSlot;
}

// Sorts the keys, then moves the records into key order in place, one permutation cycle at a time
// with the scratch record as the spare.
void TraceRbLogSort(RbLog* copy)
{
    const uint32_t count = copy->head.bufSize;
    const size_t size = copy->head.msgSize;
    RbSortKey* keys = TraceRbLogSortKeys(copy);
    // A ring that has not wrapped since its creation holds its records in order already.
    if (std::is_sorted(keys, keys + count, RbLogMsgCmp)) {
        return;
    }
    std::sort(keys, keys + count, RbLogMsgCmp);
    RbLogMsg* spare = TraceRbLogScratch(copy);
    for (uint32_t start = 0; start < count; ++start) {
        if ((keys[start].orderSlot & kSlotMask) == start) {
            continue;
        }
        std::memcpy(spare, TraceRbLogMsgAt(copy, start), size);
        uint32_t pos = start;
        while (true) {
            const auto from = static_cast<uint32_t>(keys[pos].orderSlot & kSlotMask);
            keys[pos].orderSlot = (keys[pos].orderSlot & ~kSlotMask) | pos;
            if (from == start) {
                std::memcpy(TraceRbLogMsgAt(copy, pos), spare, size);
                break;
            }
            std::memcpy(TraceRbLogMsgAt(copy, pos), TraceRbLogMsgAt(copy, from), size);
            pos = from;
        }
    }
}

void TraceRbLogCopyCtrl(RbLog* copy, const RbLog* rb)
{
    RbLogCtrl& dst = copy->head;
    const RbLogCtrl& src = rb->head;
    (void)memcpy_s(dst.name, sizeof(dst.name), src.name, sizeof(src.name));
    dst.writeIdx = __atomic_load_n(&src.writeIdx, __ATOMIC_RELAXED);
    dst.realTime = src.realTime;
    dst.monotonicTime = src.monotonicTime;
    // A copy is always read from its first record, whatever the signal path did to the live ring.
    dst.readIdx = 0;
    dst.readOrder = -1;
    dst.bufSize = src.bufSize;
    dst.mask = src.mask;
    dst.msgSize = src.msgSize;
    dst.msgTxtSize = src.msgTxtSize;
    dst.errCount = __atomic_load_n(&src.errCount, __ATOMIC_RELAXED);
}

// How many slots ahead the copy asks for the live ring's lines: a ring saved is mostly out of cache,
// and without the requests the copy waits on memory about twice as long.
constexpr uint32_t kPrefetchSlots = 32;

// Copies the record in `slot` into `dst` while it stays stable. A record of whole words is copied
// whole, a fixed count of words that no loaded size holds up; another only as far as its text.
bool TraceRbLogLoadRecord(const RbSlotMap& map, uint32_t slot, uint32_t textRoom, bool whole, uint8_t* dst,
                          RbSlotRead* read)
{
    return TraceRbLogLoadBetweenSeqs(map, slot, read, [&](const RbLogMsg* src) {
        if (whole) {
            TraceRbLogSharedLoad(dst, src, map.msgSize);
            return;
        }
        TraceRbLogSharedLoad(dst, src, sizeof(RbMsgHead));
        // A torn head is caught by the sequences; its size is only kept inside the slot.
        const uint32_t txtSize = TraceRbLogHeadOf(dst).txtSize;
        TraceRbLogSharedLoad(TraceRbLogTxtOf(dst), TraceRbLogTxtOf(src), txtSize < textRoom ? txtSize : textRoom);
    });
}

// Copies the slots oldest first: a ring that went round then lies in the copy in write order,
// which is mostly time order, and needs no sort.
void TraceRbLogCopyMsg(RbLog* copy, const RbLog* rb)
{
    const RbSlotMap live = TraceRbLogSlotMap(rb);
    const uint32_t count = copy->head.bufSize;
    const uint32_t mask = copy->head.mask;
    const uint32_t textRoom = copy->head.msgTxtSize;
    const bool whole = live.msgSize % sizeof(uint64_t) == 0;
    const uint64_t written = copy->head.writeIdx;
    const uint32_t first = written > count ? static_cast<uint32_t>(written) & mask : 0U;
    uint8_t* out = TraceRbLogRecords(copy);
    RbSortKey* keys = TraceRbLogSortKeys(copy);
    for (uint32_t pos = 0; pos < count; ++pos, out += live.msgSize) {
        const uint32_t slot = (first + pos) & mask;
        // In the loop itself: a function that only prefetches counts as free of effects, and the
        // compiler drops the calls to it.
        if (pos + kPrefetchSlots < count) {
            const uint32_t ahead = (slot + kPrefetchSlots) & mask;
            const auto* record = reinterpret_cast<const uint8_t*>(live.Record(ahead));
            for (size_t at = 0; at < live.msgSize; at += TRACE_CACHE_LINE) {
                __builtin_prefetch(record + at);
            }
            __builtin_prefetch(live.Seq(ahead));
        }
        RbSlotRead read;
        const bool stable = TraceRbLogLoadRecord(live, slot, textRoom, whole, out, &read);
        *TraceRbLogBusyByte(out) = stable ? 0U : 1U;
        keys[pos] = {stable ? TraceRbLogHeadOf(out).cycle : UINT64_MAX, (read.index << kSlotBits) | pos};
    }
}

void TraceRbLogDestroyFieldList(TraceList* list)
{
    (void)TraceListDestory(list);
    TraceFree(list);
}

// Gives the copy its own copy of every field description, so that the save does not depend on the
// creator's list while it writes.
TraStatus TraceRbLogCopyFieldList(RbLog* copy, const RbLog* rb)
{
    auto* live = static_cast<TraceList*>(rb->entry.list);
    if (live == nullptr || live->cnt == 0) {
        return TRACE_SUCCESS;
    }
    auto* list = static_cast<TraceList*>(TraceMalloc(sizeof(TraceList)));
    if (list == nullptr) {
        TRACE_LOGE("[%s] malloc new ringbuffer list failed.", rb->head.name);
        return TRACE_FAILURE;
    }
    if (TraceListInit(list) != TRACE_SUCCESS) {
        TRACE_LOGE("[%s] init new ringbuffer list failed.", rb->head.name);
        TraceFree(list);
        return TRACE_FAILURE;
    }
    for (ListHead* link = live->list.next; link != &live->list; link = link->next) {
        const void* field = reinterpret_cast<TraceListNode*>(link)->data;
        auto* fieldCopy = static_cast<TraceStructField*>(TraceMalloc(sizeof(TraceStructField)));
        if (fieldCopy == nullptr ||
            memcpy_s(fieldCopy, sizeof(TraceStructField), field, sizeof(TraceStructField)) != CBND_EOK) {
            TRACE_LOGE("[%s] memcpy_s struct field failed.", rb->head.name);
            TraceFree(fieldCopy);
            TraceRbLogDestroyFieldList(list);
            return TRACE_FAILURE;
        }
        if (TraceListInsert(list, fieldCopy) != TRACE_SUCCESS) {
            TRACE_LOGE("[%s] insert struct list failed.", rb->head.name);
            TraceFree(fieldCopy);
            TraceRbLogDestroyFieldList(list);
            return TRACE_FAILURE;
        }
    }
    copy->entry.list = list;
    return TRACE_SUCCESS;
}

// Next record of a copy that is neither torn nor empty, or NULL at the end.
RbLogMsg* TraceRbLogNextUsable(RbLog* rb, RbMsgHead* head)
{
    while (rb->head.readIdx < rb->head.bufSize) {
        RbLogMsg* msg = TraceRbLogMsgAt(rb, rb->head.readIdx);
        rb->head.readIdx++;
        *head = TraceRbLogHeadOf(msg);
        if (head->busy == 0 && head->txtSize != 0) {
            return msg;
        }
    }
    return nullptr;
}

}  // namespace

namespace {

// Fills `copy`, a block of TraceRbLogAllocSize bytes for `rb`, with a sorted copy of it.
TraStatus FillCopy(RbLog* copy, const RbLog* rb)
{
    TraceRbLogCopyCtrl(copy, rb);
    if (memcpy_s(&copy->entry, sizeof(copy->entry), &rb->entry, sizeof(rb->entry)) != CBND_EOK) {
        TRACE_LOGE("[%s] memcpy_s ringbuffer failed.", rb->head.name);
        return TRACE_FAILURE;
    }
    TraceRbLogCopyMsg(copy, rb);
    TraceRbLogSort(copy);
    return TraceRbLogCopyFieldList(copy, rb);
}

}  // namespace

TraStatus TraceRbLogGetCopyOfRingBuffer(RbLog** newRb, const RbLog* rb)
{
    if (newRb == nullptr || rb == nullptr) {
        TRACE_LOG_NULL_PTR(newRb == nullptr ? "newRb" : "rb");
        return TRACE_FAILURE;
    }
    *newRb = nullptr;
    const size_t total = TraceRbLogAllocSize(rb->head.bufSize, rb->head.msgSize);
    auto* copy = static_cast<RbLog*>(TraceRbLogAlloc(total));
    if (copy == nullptr) {
        TRACE_LOGE("[%s] malloc new ringbuffer failed, size : %zu.", rb->head.name, total);
        return TRACE_FAILURE;
    }
    if (FillCopy(copy, rb) != TRACE_SUCCESS) {
        TraceFree(copy);
        return TRACE_FAILURE;
    }
    *newRb = copy;
    return TRACE_SUCCESS;
}

TraStatus TraceRbLogGetCopyInBuffer(RbLog** newRb, void** buffer, size_t* size, const RbLog* rb)
{
    if (newRb == nullptr || buffer == nullptr || size == nullptr || rb == nullptr) {
        TRACE_LOG_NULL_PTR(newRb == nullptr ? "newRb" : (rb == nullptr ? "rb" : "buffer"));
        return TRACE_FAILURE;
    }
    *newRb = nullptr;
    const size_t total = TraceRbLogAllocSize(rb->head.bufSize, rb->head.msgSize);
    if (*buffer == nullptr || *size < total) {
        void* larger = TraceRbLogAlloc(total);
        if (larger == nullptr) {
            TRACE_LOGE("[%s] malloc new ringbuffer failed, size : %zu.", rb->head.name, total);
            return TRACE_FAILURE;
        }
        TraceFree(*buffer);
        *buffer = larger;
        *size = total;
    }
    // Every part of a copy that is read is written by the fill: no clearing between copies.
    auto* copy = static_cast<RbLog*>(*buffer);
    if (FillCopy(copy, rb) != TRACE_SUCCESS) {
        return TRACE_FAILURE;
    }
    *newRb = copy;
    return TRACE_SUCCESS;
}

TraStatus TraceRbLogReadRbMsg(RbLog* rb, char* timeStr, uint32_t timeStrSize, char** buffer)
{
    if (rb == nullptr || buffer == nullptr) {
        TRACE_LOG_NULL_PTR(rb == nullptr ? "rb" : "buffer");
        return TRACE_FAILURE;
    }
    RbMsgHead head;
    RbLogMsg* msg = TraceRbLogNextUsable(rb, &head);
    if (msg == nullptr) {
        *buffer = nullptr;
        return TRACE_RING_BUFFER_EMPTY;
    }
    TraStatus ret = TimestampToStr(TraceRbLogMsgTime(rb, head.cycle), timeStr, timeStrSize);
    if (ret != TRACE_SUCCESS) {
        return ret;
    }
    char* txt = TraceRbLogTxtOf(msg);
    txt[head.txtSize < rb->head.msgTxtSize ? head.txtSize : rb->head.msgTxtSize - 1U] = '\0';
    *buffer = txt;
    return TRACE_SUCCESS;
}

TraStatus TraceRbLogReadOriRbMsg(RbLog* rb, char** buffer, uint32_t* bufLen)
{
    if (rb == nullptr || buffer == nullptr || bufLen == nullptr) {
        TRACE_LOG_NULL_PTR(rb == nullptr ? "rb" : (buffer == nullptr ? "buffer" : "bufLen"));
        return TRACE_FAILURE;
    }
    RbMsgHead head;
    RbLogMsg* msg = TraceRbLogNextUsable(rb, &head);
    if (msg == nullptr) {
        *buffer = nullptr;
        *bufLen = 0;
        return TRACE_RING_BUFFER_EMPTY;
    }
    *buffer = reinterpret_cast<char*>(msg);
    *bufLen = static_cast<uint32_t>(sizeof(RbMsgHead)) +
              (head.txtSize < rb->head.msgTxtSize ? head.txtSize : rb->head.msgTxtSize);
    return TRACE_SUCCESS;
}

TraceList* TraceRbLogGetStructEntryList(const RbLog* rb)
{
    return rb != nullptr ? static_cast<TraceList*>(rb->entry.list) : nullptr;
}
