#include "geometry/GeometryInputs.h"

#include "colour/ColourInputData.h"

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
    return ResolveConfigData(tensor);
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

}  // namespace Vixo
