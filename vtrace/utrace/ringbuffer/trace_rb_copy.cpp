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

// In a copy the slot metadata area is free: it holds each slot's write index, then the sort order.
static_assert(sizeof(RbSlotMeta) >= sizeof(uint64_t) + sizeof(uint32_t), "room for index and order");

uint64_t* CopyIndexOf(const RbLog* copy)
{
    return reinterpret_cast<uint64_t*>(RbLogMetaOf(copy, 0));
}

uint32_t* CopyOrderOf(const RbLog* copy)
{
    return reinterpret_cast<uint32_t*>(CopyIndexOf(copy) + copy->head.bufSize);
}

// Stable records first, oldest first (by cycle, then by write order); records that changed
// during the copy last.
int RbLogMsgCmp(const void* a, uint64_t indexA, const void* b, uint64_t indexB)
{
    const RbMsgHead ha = RbLogHeadOf(a);
    const RbMsgHead hb = RbLogHeadOf(b);
    if (ha.busy != hb.busy) {
        return ha.busy == 0 ? -1 : 1;
    }
    if (ha.cycle != hb.cycle) {
        return ha.cycle < hb.cycle ? -1 : 1;
    }
    if (indexA != indexB) {
        return indexA < indexB ? -1 : 1;
    }
    return 0;
}

// Sorts slot numbers, then moves the records into that order in place, one permutation cycle at a
// time with the scratch record as the spare.
void TraceRbLogSort(RbLog* copy)
{
    const uint32_t count = copy->head.bufSize;
    const size_t size = copy->head.msgSize;
    const uint64_t* index = CopyIndexOf(copy);
    uint32_t* order = CopyOrderOf(copy);
    for (uint32_t i = 0; i < count; ++i) {
        order[i] = i;
    }
    std::sort(order, order + count, [copy, index](uint32_t a, uint32_t b) {
        return RbLogMsgCmp(TraceRbLogGetMsgByIndex(copy, a), index[a], TraceRbLogGetMsgByIndex(copy, b), index[b]) < 0;
    });
    RbLogMsg* spare = RbLogScratch(copy);
    for (uint32_t start = 0; start < count; ++start) {
        if (order[start] == start) {
            continue;
        }
        std::memcpy(spare, TraceRbLogGetMsgByIndex(copy, start), size);
        uint32_t pos = start;
        while (true) {
            const uint32_t from = order[pos];
            order[pos] = pos;
            if (from == start) {
                std::memcpy(TraceRbLogGetMsgByIndex(copy, pos), spare, size);
                break;
            }
            std::memcpy(TraceRbLogGetMsgByIndex(copy, pos), TraceRbLogGetMsgByIndex(copy, from), size);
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

void TraceRbLogCopyMsg(RbLog* copy, const RbLog* rb)
{
    for (uint32_t slot = 0; slot < rb->head.bufSize; ++slot) {
        RbLogMsg* dst = TraceRbLogGetMsgByIndex(copy, slot);
        RbSlotRead read;
        const bool stable = RbLogLoadStable(rb, slot, dst, rb->head.msgSize, &read);
        *RbBusyByte(dst) = stable ? 0U : 1U;
        CopyIndexOf(copy)[slot] = read.index;
    }
}

void DestroyFieldList(TraceList* list)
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
            DestroyFieldList(list);
            return TRACE_FAILURE;
        }
        if (TraceListInsert(list, fieldCopy) != TRACE_SUCCESS) {
            TRACE_LOGE("[%s] insert struct list failed.", rb->head.name);
            TraceFree(fieldCopy);
            DestroyFieldList(list);
            return TRACE_FAILURE;
        }
    }
    copy->entry.list = list;
    return TRACE_SUCCESS;
}

// Next record of a copy that is neither torn nor empty, or NULL at the end.
RbLogMsg* NextUsable(RbLog* rb, RbMsgHead* head)
{
    while (rb->head.readIdx < rb->head.bufSize) {
        RbLogMsg* msg = TraceRbLogGetMsgByIndex(rb, rb->head.readIdx);
        rb->head.readIdx++;
        *head = RbLogHeadOf(msg);
        if (head->busy == 0 && head->txtSize != 0) {
            return msg;
        }
    }
    return nullptr;
}

}  // namespace

TraStatus TraceRbLogGetCopyOfRingBuffer(RbLog** newRb, const RbLog* rb)
{
    if (newRb == nullptr || rb == nullptr) {
        TRACE_LOG_NULL_PTR(newRb == nullptr ? "newRb" : "rb");
        return TRACE_FAILURE;
    }
    *newRb = nullptr;
    const size_t total = RbLogAllocSize(rb->head.bufSize, rb->head.msgSize);
    auto* copy = static_cast<RbLog*>(TraceMalloc(total));
    if (copy == nullptr) {
        TRACE_LOGE("[%s] malloc new ringbuffer failed, size : %zu.", rb->head.name, total);
        return TRACE_FAILURE;
    }
    TraceRbLogCopyCtrl(copy, rb);
    if (memcpy_s(&copy->entry, sizeof(copy->entry), &rb->entry, sizeof(rb->entry)) != CBND_EOK) {
        TRACE_LOGE("[%s] memcpy_s ringbuffer failed.", rb->head.name);
        TraceFree(copy);
        return TRACE_FAILURE;
    }
    TraceRbLogCopyMsg(copy, rb);
    TraceRbLogSort(copy);
    if (TraceRbLogCopyFieldList(copy, rb) != TRACE_SUCCESS) {
        TraceFree(copy);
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
    RbLogMsg* msg = NextUsable(rb, &head);
    if (msg == nullptr) {
        *buffer = nullptr;
        return TRACE_RING_BUFFER_EMPTY;
    }
    TraStatus ret = TimestampToStr(TraceRbLogMsgTime(rb, head.cycle), timeStr, timeStrSize);
    if (ret != TRACE_SUCCESS) {
        return ret;
    }
    char* txt = RbTxtOf(msg);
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
    RbLogMsg* msg = NextUsable(rb, &head);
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
