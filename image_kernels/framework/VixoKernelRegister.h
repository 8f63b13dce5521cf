#ifndef VIXO_FRAMEWORK_VIXO_KERNEL_REGISTER_H
#define VIXO_FRAMEWORK_VIXO_KERNEL_REGISTER_H

// The kernel registry: op type to the factory that makes a new kernel object for each request.
// Filled at load by the kernel source files; the first registration of a name wins. Each
// registration publishes a new table and keeps the old ones, so lookups read without a lock.

#include <atomic>
#include <deque>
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
    using CreatorTable = std::map<std::string, VixoKernelCreator>;

    VixoKernelRegister();

    std::mutex mutex_;               // one registration at a time
    std::deque<CreatorTable> tables_;  // every table published, the newest last
    std::atomic<const CreatorTable*> current_;
};

VIXO_EXPORT bool RegistVixoKernel(const std::string& opType, const VixoKernelCreator& creator);

}  // namespace Vixo

#endif
