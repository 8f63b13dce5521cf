#ifndef VIXO_FRAMEWORK_TENSOR_DATA_ADDRESS_H
#define VIXO_FRAMEWORK_TENSOR_DATA_ADDRESS_H

// The one rule by which a tensor-data record gives its data's address, for device addresses and
// host configuration values alike.

#include "kort/kernel_context.h"

namespace Vixo {

// The record's address when it has no manager; otherwise what the manager turns a non-null address
// into (operation 0). Null when the address is null, the manager fails or it answers none; the
// manager is not called for a null address.
void* TensorDataAddress(const kort::TensorData& record);

}  // namespace Vixo

#endif
