/*
 * Looks up a configuration input, giving null when the context, node info, input or tensor is
 * missing.
 */
#include "colour/ColourInputData.h"

namespace Vixo {

const kort::Tensor* FindConfigInput(const kort::VixoContext* ctx, size_t idx)
{
    const kort::ComputeNodeInfo* info = ctx == nullptr ? nullptr : ctx->GetComputeNodeInfo();
    // The index is checked before GetInput: with two inputs, idx 2 gives null.
    const kort::Chain* slot = info == nullptr || idx >= info->GetInputsNum() ? nullptr : ctx->GetInput(idx);
    return slot == nullptr ? nullptr : slot->GetValue<const kort::Tensor>();
}

}  // namespace Vixo
