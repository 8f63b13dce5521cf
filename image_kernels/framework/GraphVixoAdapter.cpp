/*
 * Connects a descriptor with the kernel that serves its op type. Both requests ask the descriptor
 * for its type, fetch a kernel for it from VixoKernelRegister and run the kernel's steps on that
 * same descriptor. A missing kernel, a non-zero step or an exception is reported here and becomes
 * VIXO_FAILED.
 */
#include "framework/GraphVixoAdapter.h"

#include "framework/VixoKernelRegister.h"
#include "framework/VixoLog.h"

namespace Vixo {

// The function-local static is built on first use, and the language makes that first construction
// thread-safe.
GraphVixoAdapter& GraphVixoAdapter::Instance()
{
    static GraphVixoAdapter instance;
    return instance;
}

// The descriptor must not be null, as it is dereferenced at once.
uint32_t GraphVixoAdapter::BuildCmdlist(const std::shared_ptr<VixoOpsDesc>& desc, VixoSqeInfoInter& sqeInfo) const
{
    try {
        std::string opType = desc->GetType();
        VIXO_LOGD("Build kernel[%s] args\n", opType.c_str());
        std::shared_ptr<VixoKernel> kernel = VixoKernelRegister::Instance().GetVixoKernel(opType);
        if (kernel == nullptr) {
            VIXO_REPORT_INNER_ERR("Kernel [%s] is not supported.", opType.c_str());
            return VIXO_FAILED;
        }
        // This step must come first: the next one is not given the descriptor, so it can only work
        // from what this one left in the kernel object.
        uint32_t ret = kernel->BuildVixoArgs(desc);
        if (ret != 0) {
            VIXO_REPORT_INNER_ERR("Build kernel [%s] args fail, ret = %d\n", opType.c_str(), static_cast<int>(ret));
            return VIXO_FAILED;
        }
        // A kernel that does not override this step gets VixoKernel's default, which writes
        // nothing and answers 0.
        ret = kernel->BuildCmdlistBySqeInfo(sqeInfo);
        if (ret != 0) {
            VIXO_REPORT_INNER_ERR("Build kernel [%s] cmdlist fail, ret = %d\n", opType.c_str(), static_cast<int>(ret));
            return VIXO_FAILED;
        }
        return 0;
    } catch (...) {
        VIXO_REPORT_INNER_ERR("Build cmdlist stopped by an exception.");
        return VIXO_FAILED;
    }
}

// Needs no BuildVixoArgs beforehand, because the kernel receives the descriptor directly here.
uint32_t GraphVixoAdapter::CalcWorkSpaceMemSize(const std::shared_ptr<VixoOpsDesc>& desc, size_t& size)
{
    try {
        std::string opType = desc->GetType();
        VIXO_LOGD("calc [%s] workspace mem size\n", opType.c_str());
        std::shared_ptr<VixoKernel> kernel = VixoKernelRegister::Instance().GetVixoKernel(opType);
        if (kernel == nullptr) {
            VIXO_REPORT_INNER_ERR("Kernel [%s] is not supported.", opType.c_str());
            return VIXO_FAILED;
        }
        uint32_t ret = kernel->CalcWorkSpaceMemSize(desc, size);
        if (ret != 0) {
            VIXO_REPORT_INNER_ERR("Calc kernel [%s] workspace memsize failed, ret = %d\n", opType.c_str(),
                                  static_cast<int>(ret));
            return VIXO_FAILED;
        }
        return 0;
    } catch (...) {
        VIXO_REPORT_INNER_ERR("Calc workspace mem size stopped by an exception.");
        return VIXO_FAILED;
    }
}

}  // namespace Vixo
