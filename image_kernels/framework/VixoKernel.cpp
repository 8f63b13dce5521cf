/*
 * Gives image kernels their common ground: the graph-mode limits passed to the media library,
 * default build steps that succeed without writing tasks, and helpers that read and check
 * pictures. A kernel that uses the destination picture as read calls GetInOutputPicInfo; one that
 * changes it first calls GetInOutputPicInfoToRewrite, edits the picture, then calls
 * CheckFinalDstPicHeld with the same attribute index. The Check...Params methods go to
 * VixoKernelParamsChecker, whose limits are separate from those in ImcCapacityGraph.
 */
#include "framework/VixoKernel.h"

#include "framework/DynamicGraphOpsDesc.h"
#include "framework/VixoKernelParamsChecker.h"
#include "framework/VixoLog.h"

namespace Vixo {
namespace {

// Limits the media library's executors apply in graph mode. The base part takes the library's
// default table, which answers everything not overridden here (the 16k limit, the format lists).
class ImcCapacityGraph : public Imc::ImcCapacity {
public:
    ImcCapacityGraph() { table_ = GetImcCapacityDefault(); }

    // The general limit is the 32k one; going through the getter keeps the two equal if the 32k
    // limit changes.
    const Imc::ImcResolutionLimit& GetResolutionLimit() const override { return GetResolutionLimit32k(); }
    const Imc::ImcResolutionLimit& GetResolutionLimit32k() const override { return resolutionLimit32k_; }
    const Imc::ImcResolutionLimit& GetResolutionLimit4k() const override { return resolutionLimit4k_; }
    const Imc::ImcStrideLimit& GetStrideLimit() const override { return strideLimit_; }
    // Buffer sizes come from the tensors and are not checked again in graph mode.
    bool IsCheckPicBuffer() const override { return false; }

private:
    Imc::ImcResolutionLimit resolutionLimit32k_{4, 2, 32768, 32768};
    Imc::ImcResolutionLimit resolutionLimit4k_{4, 2, 4096, 8192};
    Imc::ImcStrideLimit strideLimit_{4, 2};
};

}  // namespace

// GetVixoKernelParamChecker runs before the members are set, which works because it is not virtual
// and reads only its own statics. checker_ is a borrowed pointer to one of those statics, while
// the processor is held by shared ownership.
VixoKernel::VixoKernel() : checker_(GetVixoKernelParamChecker()), imcProcessor_(Imc::ImcProcessor::Instance()) {}

VixoKernel::~VixoKernel() = default;

uint32_t VixoKernel::BuildCmdlist(uint32_t*, void*, uint32_t)
{
    return 0;
}

uint32_t VixoKernel::CalcWorkSpaceMemSize(const std::shared_ptr<VixoOpsDesc>&, size_t& size)
{
    size = 0;
    return 0;
}

// Succeeds without raising sqeNum, so a kernel that does not override this adds no task.
uint32_t VixoKernel::BuildCmdlistBySqeInfo(VixoSqeInfoInter&)
{
    return 0;
}

const Imc::ImcParaChecker* VixoKernel::GetVixoKernelParamChecker() const
{
    // Both statics are built once, on first use, even when several threads make kernels together.
    // The capacity comes first so that it is ready when the checker is built from it and is
    // destroyed only after it.
    static const ImcCapacityGraph capacity;
    static const Imc::ImcParaChecker checker(capacity, 0);
    return &checker;
}

// A false from this or the wrappers below has already been reported by the checker, so the caller
// should not report it again.
bool VixoKernel::CheckSrcPicParams(const zu_imc_pic_info& pic) const
{
    return VixoKernelParamsChecker::GetChecker().CheckSrcPicParams(pic);
}

bool VixoKernel::CheckDstPicParams(const zu_imc_pic_info& pic) const
{
    return VixoKernelParamsChecker::GetChecker().CheckDstPicParams(pic);
}

bool VixoKernel::Check32kSrcPicParams(const zu_imc_pic_info& pic) const
{
    return VixoKernelParamsChecker::GetChecker().Check32kSrcPicParams(pic);
}

bool VixoKernel::Check32kDstPicParams(const zu_imc_pic_info& pic) const
{
    return VixoKernelParamsChecker::GetChecker().Check32kDstPicParams(pic);
}

bool VixoKernel::Check32kResolutionLimit(uint32_t width, uint32_t height) const
{
    return VixoKernelParamsChecker::GetChecker().Check32kResolutionLimit(width, height);
}

bool VixoKernel::CheckSupportedYUVFormat(zu_pixel_format format) const
{
    return VixoKernelParamsChecker::GetChecker().CheckSupportedYUVFormat(format);
}

bool VixoKernel::CheckWorkSpaceHolds(uint32_t idx, size_t held, uint64_t needed, const std::string& param,
                                     const std::string& value, const std::string& what)
{
    // A need equal to the block fits: with 4096 bytes held, 4096 passes and 4097 is refused.
    if (needed > held) {
        VIXO_REPORT_INVALID_VALUE(param, value, "%s needs %llu bytes, workspace block %u holds %zu.", what.c_str(),
                                  static_cast<unsigned long long>(needed), idx, held);
        return false;
    }
    return true;
}

bool VixoKernel::CheckWorkSpaceHolds(const std::shared_ptr<VixoOpsDesc>& desc, uint32_t idx, uint64_t needed,
                                     const std::string& param, const std::string& value, const std::string& what)
{
    size_t held = 0;
    // A failed size query returns false with no report from this method. Because held starts at 0,
    // a descriptor that keeps the base GetWorkSpaceMemSize, which answers 0 and writes nothing,
    // has any need above 0 refused.
    if (desc->GetWorkSpaceMemSize(held, idx) != 0) {
        return false;
    }
    return CheckWorkSpaceHolds(idx, held, needed, param, value, what);
}

uint32_t VixoKernel::GetInOutputPicInfo(const std::shared_ptr<VixoOpsDesc>& desc, zu_imc_pic_info& src,
                                        zu_imc_pic_info& dst, uint32_t attrIdx) const
{
    const kort::VixoContext* context = desc->GetDesc();
    const kort::CompileTimeTensorDesc* inputDesc = context == nullptr ? nullptr : context->GetInputDesc(0);
    // A missing context and a missing input 0 both end here, under the same argument name.
    if (inputDesc == nullptr) {
        VIXO_REPORT_NULL_ARG("context->GetInputDesc(0)");
        return VIXO_FAILED;
    }
    // The whole format word: a YUV primary with its sub-format bits takes neither road.
    const ko::Format storageFormat = inputDesc->GetStorageFormat();
    if (storageFormat == ko::FORMAT_ND) {
        VIXO_LOGD("Storage format is ND, get src pic info from attr.");
        if (desc->GetOpPicInfoByAttr(src, true, attrIdx) != 0) {
            VIXO_REPORT_INNER_ERR("Fail to get src pic info from attr.");
            return VIXO_FAILED;
        }
        // The source is read first, so src may already be filled when this fails; after a failure
        // the caller must use neither picture.
        if (desc->GetOpPicInfoByAttr(dst, false, attrIdx) != 0) {
            VIXO_REPORT_INNER_ERR("Fail to get dst pic info from attr.");
            return VIXO_FAILED;
        }
        return 0;
    }
    // The tensors themselves tell the layout here, so attrIdx is not read.
    if (storageFormat == ko::FORMAT_NCHW || storageFormat == ko::FORMAT_NHWC) {
        VIXO_LOGD("Storage format is NHWC or NCHW, get src pic info from op desc.");
        if (desc->GetSrcPicInfo(src) != 0) {
            VIXO_REPORT_INNER_ERR("Fail to get src pic info from op desc.");
            return VIXO_FAILED;
        }
        if (desc->GetDstPicInfo(dst) != 0) {
            VIXO_REPORT_INNER_ERR("Fail to get dst pic info from op desc.");
            return VIXO_FAILED;
        }
        return 0;
    }
    // Any other storage format fails with both pictures untouched.
    VIXO_REPORT_INNER_ERR("Fail to get pic info from op desc and attr, please check.");
    return VIXO_FAILED;
}

uint32_t VixoKernel::GetInOutputPicInfoToRewrite(const std::shared_ptr<VixoOpsDesc>& desc, zu_imc_pic_info& src,
                                                 zu_imc_pic_info& dst, uint32_t attrIdx) const
{
    // Only the run-time descriptor holds pictures against their tensors.
    auto* dynamic = dynamic_cast<DynamicGraphOpsDesc*>(desc.get());
    // Scope guard around the read below. The setting lives on the descriptor, so it must be
    // cleared on every way out, or later reads through the same descriptor would still leave the
    // output check to the kernel. The destructor runs after the return value is computed; for
    // other descriptor types the pointer is null and nothing is switched.
    struct Leave {
        DynamicGraphOpsDesc* desc;
        explicit Leave(DynamicGraphOpsDesc* d) : desc(d)
        {
            if (desc != nullptr) {
                desc->LeaveOutputHeldChecksToKernel(true);
            }
        }
        ~Leave()
        {
            if (desc != nullptr) {
                desc->LeaveOutputHeldChecksToKernel(false);
            }
        }
    } leave(dynamic);
    return GetInOutputPicInfo(desc, src, dst, attrIdx);
}

bool VixoKernel::CheckFinalDstPicHeld(const std::shared_ptr<VixoOpsDesc>& desc, const zu_imc_pic_info& dst,
                                      uint32_t attrIdx) const
{
    const auto* dynamic = dynamic_cast<const DynamicGraphOpsDesc*>(desc.get());
    // For other descriptor types no check was put off, so there is nothing to make up for.
    if (dynamic == nullptr) {
        return true;
    }
    const kort::VixoContext* context = desc->GetDesc();
    const kort::CompileTimeTensorDesc* inputDesc = context == nullptr ? nullptr : context->GetInputDesc(0);
    if (inputDesc == nullptr) {
        VIXO_REPORT_NULL_ARG("context->GetInputDesc(0)");
        return false;
    }
    // The layout GetInOutputPicInfo read the destination with.
    ko::Format layout = PIC_FORMAT_OF_TENSOR;
    // The attribute is read only for FORMAT_ND; otherwise layout stays PIC_FORMAT_OF_TENSOR. A
    // different attrIdx could measure the rewritten picture by another layout than the one it was
    // read with.
    if (inputDesc->GetStorageFormat() == ko::FORMAT_ND && dynamic->GetOpPicFormatByAttr(layout, attrIdx) != 0) {
        return false;
    }
    return dynamic->CheckTensorHoldsPic(dst, false, 0, layout) == 0;
}

}  // namespace Vixo
