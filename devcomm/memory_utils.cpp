/*
 * Hands out heap blocks that are cleared before the caller sees them, and builds resizing on top
 * of that as a fresh block plus a copy, so the old block remains the caller's to free.
 */
#include "memory_utils.h"

#include "cbnd/cbnd.h"
#include "oxa_log.h"

#include <algorithm>
#include <cstdlib>

namespace Oxa {

void* IdeXmalloc(size_t size)
{
    if (size == 0) {
        return nullptr;
    }
    void* block = std::malloc(size);
    if (block == nullptr) {
        OXA_LOGE("ran out of memory while trying to allocate %zu bytes", size);
        return nullptr;
    }
    int ret = memset_s(block, size, 0, size);
    if (ret != 0) {
        OXA_LOGE("memory clear failed, err: %d", ret);
        std::free(block);
        return nullptr;
    }
    return block;
}

// Going from 10 bytes to 4 keeps the first 4. A `newLen` of 0 gives NULL, as a failure does, and
// in both cases `ptr` is still valid.
void* IdeXrmalloc(void* ptr, size_t oldLen, size_t newLen)
{
    void* block = IdeXmalloc(newLen);
    if (block == nullptr || ptr == nullptr) {
        return block;
    }
    size_t keep = std::min(oldLen, newLen);
    if (keep != 0 && memcpy_s(block, newLen, ptr, keep) != 0) {
        OXA_LOGE("memory copy failed while growing to %zu bytes", newLen);
        std::free(block);
        return nullptr;
    }
    return block;
}

void IdeXfree(void* ptr)
{
    if (ptr != nullptr) {
        std::free(ptr);
    }
}

}  // namespace Oxa
