/*
 * Reads an op's input tensors, their host data and its attributes from the runtime context, giving
 * back null or false for a missing item. The functions keep no state and log nothing, which leaves
 * the report to the caller.
 */
#include "geometry/GeometryInputs.h"

#include "framework/ListAttrRecord.h"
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

bool AttrBool(const kort::RuntimeAttrs& attrs, size_t idx, bool& value)
{
    const void* stored = attrs.GetPointerByIndex(idx);
    if (stored == nullptr) {
        return false;
    }
    // Read as uint8_t because loading a bool from a byte other than 0 or 1 is undefined behaviour.
    value = *static_cast<const uint8_t*>(stored) != 0;
    return true;
}

bool AttrIntList(const kort::RuntimeAttrs& attrs, size_t idx, size_t maxItems, uint64_t& count,
                 std::vector<int64_t>& values)
{
    const void* stored = attrs.GetPointerByIndex(idx);
    if (stored == nullptr) {
        return false;
    }
    count = ListRecordCount(stored);
    values.clear();
    // A list over the limit skips the loop: with maxItems 4 and 6 items stored, count is 6, values
    // is empty and the result is still true, so a caller must compare count itself.
    for (uint64_t i = 0; count <= maxItems && i < count; ++i) {
        values.push_back(ListRecordItem<int64_t>(stored, i));
    }
    return true;
}

}  // namespace Vixo
