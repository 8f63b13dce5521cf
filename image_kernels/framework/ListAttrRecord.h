#ifndef VIXO_FRAMEWORK_LIST_ATTR_RECORD_H
#define VIXO_FRAMEWORK_LIST_ATTR_RECORD_H

// Reads of the runtime's list attribute record: the continuous-vector header (capacity, count, 40
// reserved bytes), then the items. The record lies wherever the attribute area puts it, so every
// read copies bytes instead of dereferencing a typed pointer.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kort/kernel_context.h"

namespace Vixo {

// The record's element count.
inline uint64_t ListRecordCount(const void* record)
{
    uint64_t count = 0;
    std::memcpy(&count, static_cast<const uint8_t*>(record) + offsetof(kort::ContinuousVector, size), sizeof(count));
    return count;
}

// Item `i` read as a `T`: an integer, a float, or an inner list's offset from the record's start.
template <typename T>
T ListRecordItem(const void* record, uint64_t i)
{
    T item{};
    std::memcpy(&item, static_cast<const uint8_t*>(record) + sizeof(kort::ContinuousVector) + i * sizeof(T),
                sizeof(T));
    return item;
}

}  // namespace Vixo

#endif
