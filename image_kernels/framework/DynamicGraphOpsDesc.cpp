/*
 * Answers a kernel's questions about one node by index arithmetic over the context and the
 * request's lists. Shape lookups and workspace addresses both step over the op's inputs and
 * outputs, while block sizes sit in a list of their own, indexed from 0. A failed shape lookup
 * returns null without a report, so its caller has to make one; the two workspace getters report
 * for themselves.
 */
#include "framework/DynamicGraphOpsDesc.h"

#include "framework/DynamicGraphOpsDescLog.h"
#include "framework/VixoSqeInfo.h"

namespace Vixo {

// Both vectors are copied, but the context is kept as a bare pointer and must outlive the
// descriptor.
DynamicGraphOpsDesc::DynamicGraphOpsDesc(kort::VixoContext* context, const std::vector<void*>& ioAddrs)
    : context_(context), ioAddrs_(ioAddrs)
{
}

DynamicGraphOpsDesc::DynamicGraphOpsDesc(kort::VixoContext* context, const std::vector<void*>& ioAddrs,
                                         const std::vector<size_t>& workspaceSizes)
    : context_(context), ioAddrs_(ioAddrs), workspaceSizes_(workspaceSizes)
{
}

// With no addresses or sizes held, both workspace getters refuse every index.
DynamicGraphOpsDesc::DynamicGraphOpsDesc(kort::VixoContext* context) : context_(context) {}

DynamicGraphOpsDesc::~DynamicGraphOpsDesc() = default;

std::string DynamicGraphOpsDesc::GetType()
{
    // A node without a type names no op; the empty name is refused by the registry lookup.
    const kort::ComputeNodeInfo* info = context_->GetComputeNodeInfo();
    if (info == nullptr || info->GetNodeType() == nullptr) {
        return std::string();
    }
    return std::string(info->GetNodeType());
}

const kort::StorageShape* DynamicGraphOpsDesc::OpTensorShape(bool isInput, uint32_t idx) const
{
    // Slots 0 to inputs-1 hold the op inputs, the op outputs follow them.
    const kort::ComputeNodeInfo* info = context_->GetComputeNodeInfo();
    if (info == nullptr) {
        return nullptr;
    }
    // Held in 64 bits so that adding the input count to a large index cannot wrap to a low slot.
    uint64_t slot = idx;
    if (isInput) {
        if (idx >= info->GetInputsNum()) {
            return nullptr;
        }
    } else {
        if (idx >= info->GetOutputsNum()) {
            return nullptr;
        }
        slot += info->GetInputsNum();
    }
    // The node's counts alone do not prove that the context has the slot, so its own count is
    // checked before the pointer is taken.
    if (slot >= context_->GetInputNum()) {
        return nullptr;
    }
    return context_->GetInputPointer<kort::StorageShape>(static_cast<size_t>(slot));
}

kort::VixoContext* DynamicGraphOpsDesc::GetDesc()
{
    return context_;
}

std::vector<void*> DynamicGraphOpsDesc::GetIOAddr()
{
    return ioAddrs_;
}

uint32_t DynamicGraphOpsDesc::GetWorkSpaceMem(void*& addr, uint32_t idx)
{
    const kort::ComputeNodeInfo* info = context_->GetComputeNodeInfo();
    size_t inputs = info == nullptr ? 0 : info->GetInputsNum();
    size_t outputs = info == nullptr ? 0 : info->GetOutputsNum();
    VIXO_LOGD("input num: %zu\n", inputs);
    VIXO_LOGD("output num: %zu\n", outputs);
    // With 2 inputs and 1 output, block 1 is at position 4, so at least 5 addresses are needed.
    uint64_t position = static_cast<uint64_t>(inputs) + static_cast<uint64_t>(outputs) + idx;
    if (position < ioAddrs_.size()) {
        addr = ioAddrs_[position];
        return 0;
    }
    VIXO_REPORT_INVALID_VALUE("ioAddrs_.size()", std::to_string(ioAddrs_.size()),
                              "Can't obtain the mid pic addr. ioAddr size %zu, input num %zu, output num %zu, pic idx %u.",
                              ioAddrs_.size(), inputs, outputs, idx);
    return VIXO_FAILED;
}

uint32_t DynamicGraphOpsDesc::GetWorkSpaceMemSize(size_t& size, uint32_t idx)
{
    // On refusal the caller's size stays untouched.
    if (idx < workspaceSizes_.size()) {
        size = workspaceSizes_[idx];
        return 0;
    }
    VIXO_REPORT_INVALID_VALUE("workspaceSizes_.size()", std::to_string(workspaceSizes_.size()),
                              "Can't obtain the size of workspace block %u: %zu block sizes were handed over.", idx,
                              workspaceSizes_.size());
    return VIXO_FAILED;
}

}  // namespace Vixo
