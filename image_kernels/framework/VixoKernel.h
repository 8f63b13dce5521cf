#ifndef VIXO_FRAMEWORK_VIXO_KERNEL_H
#define VIXO_FRAMEWORK_VIXO_KERNEL_H

// Base class of every image-operation kernel. The registry makes a new kernel object per request;
// the adapter runs BuildVixoArgs and then BuildCmdlistBySqeInfo on the task road, and
// CalcWorkSpaceMemSize on the workspace road. The base holds what every kernel hands the media
// library (the graph-mode parameter checker and the shared processor) and the shared picture checks.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/VixoExport.h"
#include "framework/VixoOpsDesc.h"
#include "framework/VixoSqeInfo.h"
#include "qvl_vixo_mpi/imc_capacity.h"
#include "qvl_vixo_mpi/imc_processor.h"
#include "qvl_vixo_mpi/imc_types.h"

namespace Vixo {

class VIXO_EXPORT VixoKernel {
public:
    VixoKernel();
    virtual ~VixoKernel();

    // Reads pictures, attributes and inputs through `desc` into the kernel's fields; 0 on success.
    virtual uint32_t BuildVixoArgs(const std::shared_ptr<VixoOpsDesc>& desc) = 0;
    // Not used on the graph path; touches nothing.
    virtual uint32_t BuildCmdlist(uint32_t* sqe, void* args, uint32_t argsSize);
    // Device workspace the kernel needs: none unless a kernel says otherwise.
    virtual uint32_t CalcWorkSpaceMemSize(const std::shared_ptr<VixoOpsDesc>& desc, size_t& size);
    // Fills the task area and argument buffer of `info`, raising its task count where needed.
    virtual uint32_t BuildCmdlistBySqeInfo(VixoSqeInfoInter& info);

    // The one graph-mode checker of the process, which every executor is built with; never null.
    const Imc::ImcParaChecker* GetVixoKernelParamChecker() const;

    // The library's own picture limits (see VixoKernelParamsChecker).
    bool CheckSrcPicParams(const zu_imc_pic_info& pic) const;
    bool CheckDstPicParams(const zu_imc_pic_info& pic) const;
    bool Check32kSrcPicParams(const zu_imc_pic_info& pic) const;
    bool Check32kDstPicParams(const zu_imc_pic_info& pic) const;
    bool Check32kResolutionLimit(uint32_t width, uint32_t height) const;
    bool CheckSupportedYUVFormat(zu_pixel_format format) const;

    // Source and destination pictures by the storage format of input 0: from the tensors for NCHW
    // and NHWC, with the layout named by string attribute `attrIdx` for FORMAT_ND. 0 or 0xFFFFFFFF.
    uint32_t GetInOutputPicInfo(const std::shared_ptr<VixoOpsDesc>& desc, zu_imc_pic_info& src,
                                zu_imc_pic_info& dst, uint32_t attrIdx) const;
    // The same pictures for a kernel that rewrites its destination before the device writes it: the
    // destination is not yet held against its tensor; CheckFinalDstPicHeld does that for the
    // rewritten picture, which must be given the same `attrIdx`.
    uint32_t GetInOutputPicInfoToRewrite(const std::shared_ptr<VixoOpsDesc>& desc, zu_imc_pic_info& src,
                                         zu_imc_pic_info& dst, uint32_t attrIdx) const;
    bool CheckFinalDstPicHeld(const std::shared_ptr<VixoOpsDesc>& desc, const zu_imc_pic_info& dst,
                              uint32_t attrIdx) const;

    // The device writes into a workspace block without being told its size. False, after an
    // invalid-value report naming `param` with `value`, when `what` needs more than the `held` bytes
    // of workspace block `idx`.
    static bool CheckWorkSpaceHolds(uint32_t idx, size_t held, uint64_t needed, const std::string& param,
                                    const std::string& value, const std::string& what);
    // The same against the block's size as the descriptor has it; false when it has none.
    static bool CheckWorkSpaceHolds(const std::shared_ptr<VixoOpsDesc>& desc, uint32_t idx, uint64_t needed,
                                    const std::string& param, const std::string& value, const std::string& what);

protected:
    const Imc::ImcParaChecker* checker_;
    std::shared_ptr<Imc::ImcProcessor> imcProcessor_;
};

}  // namespace Vixo

#endif
