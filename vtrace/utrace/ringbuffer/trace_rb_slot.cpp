/*
 * Sizes and allocates the single block that holds a ring, and gives callers outside the inline
 * slot layer a record lookup and a sequence-checked copy.
 */
#include "utrace/ringbuffer/trace_rb_slot.h"

#include "utrace/util/trace_log.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kWord = sizeof(uint64_t);

}  // namespace

static_assert(sizeof(RbLog) % TRACE_CACHE_LINE == 0, "records start on a cache line");
static_assert(RB_LOG_MAX_MSG_NUM * 16U / TRACE_CACHE_LINE * (TRACE_CACHE_LINE / kWord) >= RB_LOG_MAX_MSG_NUM,
              "every slot's word fits on its line");

size_t TraceRbLogAllocSize(uint32_t bufSize, uint32_t msgSize)
{
    // With 64-byte lines, 4 records of 80 bytes end at 192 + 320 = 512, 4 sequence lines reach
    // 768, the scratch record 848, rounded up to 896.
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
    // The memory arrives uninitialised, and a sequence of 0 must mean never written.
    std::memset(block, 0, size);
    return block;
}

RbLogMsg* TraceRbLogGetMsgByIndex(const RbLog* rb, uint32_t index)
{
    return TraceRbLogMsgAt(rb, index);
}

bool TraceRbLogLoadStable(const RbLog* rb, uint32_t slot, void* dst, size_t len, RbSlotRead* read)
{
    // On false, dst may already hold a mix of two records.
    return TraceRbLogLoadBetweenSeqs(TraceRbLogSlotMap(rb), slot, read,
                                     [&](const RbLogMsg* src) { TraceRbLogSharedLoad(dst, src, len); });
}
