#include "framework/VixoKernelRegister.h"

#include "framework/VixoLog.h"

namespace Vixo {

VixoKernelRegister& VixoKernelRegister::Instance()
{
    static VixoKernelRegister instance;
    return instance;
}

VixoKernelRegister::VixoKernelRegister() : current_(&tables_.emplace_back()) {}

void VixoKernelRegister::Register(const std::string& opType, const VixoKernelCreator& creator)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const CreatorTable* current = current_.load(std::memory_order_relaxed);
    if (current->find(opType) != current->end()) {
        VIXO_LOGW("Register[%s] creator already exist", opType.c_str());
        return;
    }
    // A new table beside the old ones: lookups on other threads may still be reading those.
    CreatorTable& next = tables_.emplace_back(*current);
    next.emplace(opType, creator);
    current_.store(&next, std::memory_order_release);
    VIXO_LOGD("Kernel[%s] register successfully", opType.c_str());
}

std::shared_ptr<VixoKernel> VixoKernelRegister::GetVixoKernel(const std::string& opType)
{
    // No lock and no shared write on the request road: requests on many threads make kernels in
    // parallel, each factory running on its own thread.
    const CreatorTable* current = current_.load(std::memory_order_acquire);
    auto it = current->find(opType);
    if (it == current->end()) {
        VIXO_LOGW("The kernel[%s] is not registered.", opType.c_str());
        return nullptr;
    }
    return it->second();
}

bool RegistVixoKernel(const std::string& opType, const VixoKernelCreator& creator)
{
    VixoKernelRegister::Instance().Register(opType, creator);
    return true;
}

}  // namespace Vixo
