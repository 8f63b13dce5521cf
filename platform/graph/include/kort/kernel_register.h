#ifndef KORT_KERNEL_REGISTER_H
#define KORT_KERNEL_REGISTER_H

#include <cstdint>
#include <string>

#include "ko/graph_types.h"
#include "kort/kernel_context.h"

namespace kort {

using KernelFunc = uint32_t (*)(KernelContext* context);
using CreateOutputsFunc = uint32_t (*)(const ko::Node* node, KernelContext* context);

// Registers a host kernel by name, usually from a plug-in's static initialisation:
//   static auto reg = KernelRegisterV2("Name").RunFunc(run).OutputsCreatorFunc(create);
// Each call updates the runtime's entry for the name; copies do not register again.
class KernelRegisterV2 {
public:
    explicit KernelRegisterV2(const char* kernelType);
    KernelRegisterV2(const KernelRegisterV2& other);
    KernelRegisterV2& operator=(const KernelRegisterV2& other);
    ~KernelRegisterV2();

    KernelRegisterV2& RunFunc(KernelFunc func);
    KernelRegisterV2& OutputsCreatorFunc(CreateOutputsFunc func);

private:
    std::string kernelType_;
};

}  // namespace kort

#endif
