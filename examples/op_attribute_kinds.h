#ifndef VIXO_EXAMPLES_OP_ATTRIBUTE_KINDS_H
#define VIXO_EXAMPLES_OP_ATTRIBUTE_KINDS_H

// What each op type reads from its attributes, by index, in the example host's attribute kinds
// (int, float, bool, str, ints, floats, pairs). The runtime guarantees attribute kinds to the
// kernels, as its graph engine checks a node against its op's definition; the example host builds
// nodes from a command line, so it checks them here instead.

#include <string>
#include <vector>

namespace vixo_example {

// The kinds the op type reads, attribute 0 first; empty for an op type without a row.
const std::vector<std::string>& AttributeKindsOf(const std::string& opType);

// False with a message naming op, index and both kinds when attribute `index` of kind `given`
// is not what the op reads there. An absent attribute ("none") and attributes beyond what the op
// reads are left to the kernel.
bool CheckAttributeKind(const std::string& opType, size_t index, const std::string& given, std::string* error);

}  // namespace vixo_example

#endif
