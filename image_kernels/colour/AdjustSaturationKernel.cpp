/*
 * Reads a saturation factor from input 1 and has the HSV executor create the task descriptors that
 * apply it. The factor and both picture infos pass from BuildVixoArgs to BuildCmdlistBySqeInfo
 * through members, so the second call needs the first to have succeeded.
 */
#include "colour/AdjustSaturationKernel.h"

#include "colour/ColourInputData.h"
#include "colour/ColourKernelFrame.h"
#include "framework/VixoKernelRegistration.h"

namespace Vixo {

VIXO_REGIST_KERNEL(ADJUST_SATURATION, "AdjustSaturation", AdjustSaturationKernel);

AdjustSaturationKernel::~AdjustSaturationKernel() = default;

uint32_t AdjustSaturationKernel::GetSaturationConfig(kort::VixoContext* context)
{
    float factor = 0.0F;
    VIXO_READ_CONFIG_FLOATS(context, 1, "input1Tensor", "factor", &factor, 1);
    // Stored as given, with no clamping: 0.5 stays 0.5, and a negative factor is passed on too.
    saturationConfig_.factor = static_cast<double>(factor);
    return 0;
}

uint32_t AdjustSaturationKernel::BuildVixoArgs(const std::shared_ptr<VixoOpsDesc>& desc)
{
    if (GetSaturationConfig(desc->GetDesc()) != 0) {
        VIXO_REPORT_INNER_ERR("Get Saturation info fail.");
        return VIXO_FAILED;
    }
    // Source and destination are fetched separately, so that the error message tells which of them
    // failed.
    if (desc->GetSrcPicInfo(srcPicInfo_) != 0) {
        VIXO_REPORT_INNER_ERR("Fail to get Saturation src pic info from op desc.");
        return VIXO_FAILED;
    }
    if (desc->GetDstPicInfo(dstPicInfo_) != 0) {
        VIXO_REPORT_INNER_ERR("Fail to get Saturation dst pic info from op desc.");
        return VIXO_FAILED;
    }
    return 0;
}

uint32_t AdjustSaturationKernel::BuildCmdlistBySqeInfo(VixoSqeInfoInter& sqeInfo)
{
    // Has to come first, as the processor is dereferenced when the descriptors are created.
    VIXO_REQUIRE_PROCESSOR(imcProcessor_);
    Imc::HsvExecutor executor(srcPicInfo_, dstPicInfo_, *checker_);
    if (!executor.CheckUserPicForGraph()) {
        VIXO_REPORT_INNER_ERR("Check saturation param pic info fail, please check.");
        return VIXO_FAILED;
    }
    executor.SetSatPara(saturationConfig_);
    return CreateTaskDescriptors(*imcProcessor_, executor, sqeInfo, CmdlistLimit(sqeInfo));
}

}  // namespace Vixo
