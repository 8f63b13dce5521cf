/*
 * Checks a node's attribute kinds against what its op defines, and rebuilds its tensors as a
 * static op description. KindsAsTheOpDefines names each kind and asks CheckAttributeKind, stopping
 * at the first refusal. StaticOpOf adds inputs before outputs and fills the address list in that
 * same order, so entry i belongs to the i-th tensor of the node.
 */
#include "node_roads.h"

#include "op_attribute_kinds.h"

namespace vixo_fuzz {
namespace {

// The example host's names of the stored kinds.
const char* KindName(AttrKind kind)
{
    switch (kind) {
        case AttrKind::kInt:
            return "int";
        case AttrKind::kFloat:
            return "float";
        case AttrKind::kString:
            return "str";
        case AttrKind::kBool:
            return "bool";
        case AttrKind::kListInt:
            return "ints";
        case AttrKind::kListFloat:
            return "floats";
        case AttrKind::kListListInt:
        case AttrKind::kListListHole:
            return "pairs";
        case AttrKind::kAbsent:
            break;
    }
    return "none";
}

ko::KoTensorDesc StaticTensor(const vixo_test::TensorSpec& tensorSpec)
{
    // A slot's own format or type wins over the described one, and a storage shape replaces dims.
    ko::KoTensorDesc desc(ko::KoShape(tensorSpec.dims), tensorSpec.tensorFormat.value_or(tensorSpec.format),
                          tensorSpec.tensorDataType.value_or(tensorSpec.dataType));
    if (tensorSpec.storageDims) {
        desc.SetShape(ko::KoShape(*tensorSpec.storageDims));
    }
    return desc;
}

}  // namespace

bool KindsAsTheOpDefines(const std::string& opType, const std::vector<AttrKind>& kinds)
{
    std::string error;
    for (size_t idx = 0; idx < kinds.size(); ++idx) {
        if (!vixo_example::CheckAttributeKind(opType, idx, KindName(kinds[idx]), &error)) {
            return false;
        }
    }
    return true;
}

std::shared_ptr<ko::OpDesc> StaticOpOf(const FuzzNode& made, const std::string& opType, std::vector<void*>& ioAddrs)
{
    auto op = std::make_shared<ko::OpDesc>("fuzz_node", opType);
    ioAddrs.clear();
    for (size_t i = 0; i < made.inputs.size(); ++i) {
        op->AddInputDesc(StaticTensor(made.inputs[i]));
        ioAddrs.push_back(made.node->TensorAddress(i));
    }
    for (size_t i = 0; i < made.outputs.size(); ++i) {
        op->AddOutputDesc(StaticTensor(made.outputs[i]));
        // Outputs follow all inputs in the node's numbering: with two inputs, output 0 is tensor
        // 2.
        ioAddrs.push_back(made.node->TensorAddress(made.inputs.size() + i));
    }
    return op;
}

}  // namespace vixo_fuzz
