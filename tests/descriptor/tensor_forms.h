#ifndef VIXO_TESTS_DESCRIPTOR_TENSOR_FORMS_H
#define VIXO_TESTS_DESCRIPTOR_TENSOR_FORMS_H

// Short forms for the tensors and addresses of the descriptor tests.

#include <cstdint>
#include <vector>

#include "device_address.h"
#include "node_builder.h"

namespace vixo_test {

// Format word from a primary format and a sub-format.
inline ko::Format Word(uint32_t primary, uint32_t sub = 0)
{
    return static_cast<ko::Format>(primary | (sub << 8));
}

// A tensor whose storage shape is `storage` when given, else its origin shape `dims`.
inline TensorSpec Tensor(std::vector<int64_t> dims, ko::Format format, ko::DataType type,
                         std::vector<int64_t> storage = {})
{
    TensorSpec tensorSpec;
    tensorSpec.dims = std::move(dims);
    tensorSpec.format = format;
    tensorSpec.dataType = type;
    if (!storage.empty()) {
        tensorSpec.storageDims = std::move(storage);
    }
    return tensorSpec;
}

}  // namespace vixo_test

#endif
