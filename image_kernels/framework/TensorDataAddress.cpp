/*
 * Resolves a tensor-data record to a usable address, asking its manager only when both exist.
 */
#include "framework/TensorDataAddress.h"

namespace Vixo {

void* TensorDataAddress(const kort::TensorData& record)
{
    if (record.manager == nullptr || record.addr == nullptr) {
        return record.addr;
    }
    void* usable = nullptr;
    return record.manager(record.addr, 0, &usable) == 0 ? usable : nullptr;
}

}  // namespace Vixo
