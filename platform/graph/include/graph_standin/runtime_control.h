#ifndef GRAPH_STANDIN_RUNTIME_CONTROL_H
#define GRAPH_STANDIN_RUNTIME_CONTROL_H

// Test-side view of the runtime stand-in: the kernels registered by name, and the writer that fills
// a node's attributes. Product code never includes this header.

#include <cstddef>
#include <string>
#include <vector>

#include "kort/kernel_context.h"
#include "kort/kernel_register.h"

namespace kort_standin {

struct KernelFuncs {
    kort::KernelFunc run = nullptr;
    kort::CreateOutputsFunc outputsCreator = nullptr;
};

// False when no kernel of that name was registered.
bool FindKernel(const std::string& name, KernelFuncs* funcs);
std::vector<std::string> RegisteredKernels();

// Appends attributes in op-definition order.
class RuntimeAttrsWriter {
public:
    // Stores a copy of `size` bytes; the stored copy is 8-byte aligned.
    static void Append(kort::RuntimeAttrs& attrs, const void* bytes, size_t size);
    // An attribute index that holds no value (GetPointerByIndex gives null).
    static void AppendAbsent(kort::RuntimeAttrs& attrs);
};

}  // namespace kort_standin

#endif
