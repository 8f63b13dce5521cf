#include "framework/VixoKernelRegister.h"

#include "framework/VixoLog.h"

namespace Vixo {

VixoKernelRegister& VixoKernelRegister::Instance()
{
    static VixoKernelRegister instance;
    return instance;
}

void VixoKernelRegister::Register(const std::string& opType, const VixoKernelCreator& creator)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (creators_.find(opType) != creators_.end()) {
        VIXO_LOGW("Register[%s] creator already exist", opType.c_str());
        return;
    }
    creators_.emplace(opType, creator);
    VIXO_LOGD("Kernel[%s] register successfully", opType.c_str());
}

std::shared_ptr<VixoKernel> VixoKernelRegister::GetVixoKernel(const std::string& opType)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = creators_.find(opType);
    if (it == creators_.end()) {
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
