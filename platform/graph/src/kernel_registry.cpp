/*
 * Maps kernel names to their functions in one process-wide table behind a mutex. A
 * KernelRegisterV2 holds just its name: the constructor and both setters go through UpdateEntry,
 * so chained calls fill in the same entry step by step. FindKernel and RegisteredKernels hand out
 * copies made under the lock.
 */
#include "kort/kernel_register.h"
#include "graph_standin/runtime_control.h"

#include <map>
#include <mutex>

namespace kort_standin {
namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, KernelFuncs> kernels;
};

// Plug-ins register during their static initialisation, possibly before this library's own
// statics would exist, and may look kernels up during unload: made on first use, never destroyed.
Registry& GetRegistry()
{
    static Registry* registry = new Registry();
    return *registry;
}

// Runs update on the entry for name, creating it if absent. The mutex is held meanwhile and is not
// recursive, so update must not call back into the registry.
template <typename Update>
void UpdateEntry(const std::string& name, Update update)
{
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    update(r.kernels[name]);
}

}  // namespace

bool FindKernel(const std::string& name, KernelFuncs* funcs)
{
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.kernels.find(name);
    if (it == r.kernels.end()) {
        return false;
    }
    // A null funcs turns the call into a plain existence test.
    if (funcs != nullptr) {
        *funcs = it->second;
    }
    return true;
}

std::vector<std::string> RegisteredKernels()
{
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::vector<std::string> names;
    for (const auto& entry : r.kernels) {
        names.push_back(entry.first);
    }
    return names;
}

}  // namespace kort_standin

namespace kort {

KernelRegisterV2::KernelRegisterV2(const char* kernelType) : kernelType_(kernelType == nullptr ? "" : kernelType)
{
    // The empty update still creates the entry, so a name is found even before either function is
    // set.
    kort_standin::UpdateEntry(kernelType_, [](kort_standin::KernelFuncs&) {});
}

KernelRegisterV2::KernelRegisterV2(const KernelRegisterV2& other) = default;
KernelRegisterV2& KernelRegisterV2::operator=(const KernelRegisterV2& other) = default;
KernelRegisterV2::~KernelRegisterV2() = default;

KernelRegisterV2& KernelRegisterV2::RunFunc(KernelFunc func)
{
    kort_standin::UpdateEntry(kernelType_, [func](kort_standin::KernelFuncs& f) { f.run = func; });
    return *this;
}

KernelRegisterV2& KernelRegisterV2::OutputsCreatorFunc(CreateOutputsFunc func)
{
    kort_standin::UpdateEntry(kernelType_, [func](kort_standin::KernelFuncs& f) { f.outputsCreator = func; });
    return *this;
}

}  // namespace kort
