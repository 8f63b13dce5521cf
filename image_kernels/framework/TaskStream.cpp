/*
 * Picks the stream out of a context's inputs by position.
 */
#include "framework/TaskStream.h"

namespace Vixo {

void* TaskStream(const kort::KernelContext* context)
{
    if (context == nullptr || context->GetComputeNodeInfo() == nullptr) {
        return nullptr;
    }
    const kort::ComputeNodeInfo* info = context->GetComputeNodeInfo();
    // Two inputs and one output put the block list at 6, so a stream needs at least eight inputs.
    const size_t blockListIdx = 2 * (info->GetInputsNum() + info->GetOutputsNum());
    const size_t inputNum = context->GetInputNum();
    if (inputNum <= blockListIdx + 1) {
        return nullptr;
    }
    const kort::Chain* slot = context->GetInput(inputNum - 1);
    return slot == nullptr ? nullptr : slot->data;
}

}  // namespace Vixo
