#ifndef VIXO_FRAMEWORK_VIXO_KERNEL_H
#define VIXO_FRAMEWORK_VIXO_KERNEL_H

// Base class of every image-operation kernel. The registry makes a new kernel object per request;
// the adapter runs BuildVixoArgs and then BuildCmdlistBySqeInfo on the task road, and
// CalcWorkSpaceMemSize on the workspace road.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "framework/VixoExport.h"
#include "framework/VixoOpsDesc.h"
#include "framework/VixoSqeInfo.h"

namespace Vixo {

class VIXO_EXPORT VixoKernel {
public:
    virtual ~VixoKernel();

    // Reads pictures, attributes and inputs through `desc` into the kernel's fields; 0 on success.
    virtual uint32_t BuildVixoArgs(const std::shared_ptr<VixoOpsDesc>& desc) = 0;
    // Not used on the graph path; touches nothing.
    virtual uint32_t BuildCmdlist(uint32_t* sqe, void* args, uint32_t argsSize);
    // Device workspace the kernel needs: none unless a kernel says otherwise.
    virtual uint32_t CalcWorkSpaceMemSize(const std::shared_ptr<VixoOpsDesc>& desc, size_t& size);
    // Fills the task area and argument buffer of `info`, raising its task count where needed.
    virtual uint32_t BuildCmdlistBySqeInfo(VixoSqeInfoInter& info);
};

}  // namespace Vixo

#endif
