#ifndef VIXO_TESTS_FUZZ_FRAMEWORK_NODE_ROADS_H
#define VIXO_TESTS_FUZZ_FRAMEWORK_NODE_ROADS_H

// What the node fuzzers share beyond the byte form: whether the runtime would hand the op such
// attributes at all, and the node's tensors as a static op description.

#include <memory>
#include <string>
#include <vector>

#include "ko/op_desc.h"
#include "node_bytes.h"

namespace vixo_fuzz {

// The runtime gives a kernel only attributes of the kinds its op defines (absent values aside).
bool KindsAsTheOpDefines(const std::string& opType, const std::vector<AttrKind>& kinds);

// The node's tensors as a static op description of `opType`; `ioAddrs` gets their addresses.
std::shared_ptr<ko::OpDesc> StaticOpOf(const FuzzNode& made, const std::string& opType, std::vector<void*>& ioAddrs);

}  // namespace vixo_fuzz

#endif
