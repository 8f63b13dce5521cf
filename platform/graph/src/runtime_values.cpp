/*
 * Stores kernel attributes as zero-padded word buffers that are read back by position, and wraps
 * an address and size as a memory block.
 */
#include "kort/kernel_context.h"
#include "graph_standin/runtime_control.h"

#include <cstring>

namespace kort {

size_t RuntimeAttrs::GetAttrNum() const
{
    return values_.size();
}

// Null means either an index past the end or an attribute appended as absent.
const void* RuntimeAttrs::GetPointerByIndex(size_t index) const
{
    if (index >= values_.size() || !values_[index].present) {
        return nullptr;
    }
    return values_[index].words.data();
}

namespace memory {

MultiStreamMemBlock::MultiStreamMemBlock(void* addr, size_t size) : addr_(addr), size_(size) {}

void* MultiStreamMemBlock::GetAddr() const
{
    return addr_;
}

size_t MultiStreamMemBlock::GetSize() const
{
    return size_;
}

}  // namespace memory
}  // namespace kort

namespace kort_standin {

void RuntimeAttrsWriter::Append(kort::RuntimeAttrs& attrs, const void* bytes, size_t size)
{
    // Rounds up to whole 8-byte words and adds one zero word: 5 bytes take 2 words, and 0 bytes
    // still take 1, so a present but empty value has storage to point to.
    kort::RuntimeAttrs::Value value{true, std::vector<uint64_t>((size + 7) / 8 + 1, 0)};
    if (size > 0) {
        std::memcpy(value.words.data(), bytes, size);
    }
    attrs.values_.push_back(std::move(value));
}

void RuntimeAttrsWriter::AppendAbsent(kort::RuntimeAttrs& attrs)
{
    attrs.values_.push_back(kort::RuntimeAttrs::Value{false, {}});
}

}  // namespace kort_standin
