#include "geometry/GeometryInputs.h"

#include <cstring>

#include "framework/TensorDataAddress.h"

namespace Vixo {

const kort::Tensor* OpInputTensor(const kort::VixoContext* ctx, size_t idx)
{
    const kort::ComputeNodeInfo* info = ctx == nullptr ? nullptr : ctx->GetComputeNodeInfo();
    if (info == nullptr || idx >= info->GetInputsNum()) {
        return nullptr;
    }
    return ctx->GetInputPointer<kort::Tensor>(idx);
}

const void* InputHostData(const kort::Tensor& tensor)
{
    return TensorDataAddress(tensor.GetTensorData());
}

const kort::RuntimeAttrs* NodeAttrs(const kort::VixoContext* ctx)
{
    const kort::ComputeNodeInfo* info = ctx == nullptr ? nullptr : ctx->GetComputeNodeInfo();
    return info == nullptr ? nullptr : info->GetAttrs();
}

const char* AttrText(const kort::RuntimeAttrs& attrs, size_t idx)
{
    return static_cast<const char*>(attrs.GetPointerByIndex(idx));
}

// The runtime's list record: capacity, count, 40 reserved bytes, then 8-byte elements.
constexpr size_t kListCountOffset = 8;
constexpr size_t kListItemsOffset = 56;

bool AttrBool(const kort::RuntimeAttrs& attrs, size_t idx, bool& value)
{
    const void* stored = attrs.GetPointerByIndex(idx);
    if (stored == nullptr) {
        return false;
    }
    value = *static_cast<const uint8_t*>(stored) != 0;
    return true;
}

bool AttrIntList(const kort::RuntimeAttrs& attrs, size_t idx, size_t maxItems, uint64_t& count,
                 std::vector<int64_t>& values)
{
    const uint8_t* stored = static_cast<const uint8_t*>(attrs.GetPointerByIndex(idx));
    if (stored == nullptr) {
        return false;
    }
    std::memcpy(&count, stored + kListCountOffset, sizeof(count));
    values.clear();
    for (uint64_t i = 0; count <= maxItems && i < count; ++i) {
        int64_t item = 0;
        std::memcpy(&item, stored + kListItemsOffset + i * sizeof(item), sizeof(item));
        values.push_back(item);
    }
    return true;
}

}  // namespace Vixo
