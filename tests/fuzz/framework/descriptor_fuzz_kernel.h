#ifndef VIXO_TESTS_FUZZ_FRAMEWORK_DESCRIPTOR_FUZZ_KERNEL_H
#define VIXO_TESTS_FUZZ_FRAMEWORK_DESCRIPTOR_FUZZ_KERNEL_H

// A fuzz-only kernel that asks the descriptor for everything it serves: pictures (by tensor and by
// layout attribute), batches, every attribute with the getter of its stored kind, ranks and
// workspace blocks.

#include <vector>

#include "node_bytes.h"

namespace vixo_fuzz {

constexpr const char* kDescriptorFuzzOp = "VixoFuzzDescriptor";

// Registers the kernel in the plug-in's registry, once per process.
void RegisterDescriptorFuzzKernel();
// Kinds of the next node's attributes, so each is read only as the kind it was stored as.
void SetAttrKinds(const std::vector<AttrKind>& kinds);

}  // namespace vixo_fuzz

#endif
