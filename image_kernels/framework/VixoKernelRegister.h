#ifndef VIXO_FRAMEWORK_VIXO_KERNEL_REGISTER_H
#define VIXO_FRAMEWORK_VIXO_KERNEL_REGISTER_H

// The kernel registry: op type to the factory that makes a new kernel object for each request.
// Filled at load by the kernel source files; the first registration of a name wins.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "framework/VixoExport.h"
#include "framework/VixoKernel.h"

namespace Vixo {

using VixoKernelCreator = std::function<std::shared_ptr<VixoKernel>()>;

class VIXO_EXPORT VixoKernelRegister {
public:
    static VixoKernelRegister& Instance();

    void Register(const std::string& opType, const VixoKernelCreator& creator);
    // A new kernel object, or empty when the op type is not registered or its factory fails.
    std::shared_ptr<VixoKernel> GetVixoKernel(const std::string& opType);

private:
    VixoKernelRegister() = default;

    std::mutex mutex_;
    std::map<std::string, VixoKernelCreator> creators_;
};

VIXO_EXPORT bool RegistVixoKernel(const std::string& opType, const VixoKernelCreator& creator);

}  // namespace Vixo

#endif
