#ifndef VIXO_FRAMEWORK_GRAPH_VIXO_ADAPTER_H
#define VIXO_FRAMEWORK_GRAPH_VIXO_ADAPTER_H

// Runs one request through the kernel registered for the descriptor's op type.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "framework/VixoExport.h"
#include "framework/VixoOpsDesc.h"
#include "framework/VixoSqeInfo.h"

namespace Vixo {

class VIXO_EXPORT GraphVixoAdapter {
public:
    static GraphVixoAdapter& Instance();

    // BuildVixoArgs, then BuildCmdlistBySqeInfo on a new kernel object; 0 or 0xFFFFFFFF.
    uint32_t BuildCmdlist(const std::shared_ptr<VixoOpsDesc>& desc, VixoSqeInfoInter& sqeInfo) const;
    // The kernel's workspace size through `size`; 0 or 0xFFFFFFFF.
    uint32_t CalcWorkSpaceMemSize(const std::shared_ptr<VixoOpsDesc>& desc, size_t& size);
};

}  // namespace Vixo

#endif
