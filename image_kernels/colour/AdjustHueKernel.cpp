/*
 * Reads a hue delta from input 1 and has the HSV executor create the task descriptors that apply
 * it. BuildVixoArgs keeps the delta and both picture infos in members, and BuildCmdlistBySqeInfo
 * builds a fresh executor from them, so it relies on an earlier successful BuildVixoArgs.
 */
#include "colour/AdjustHueKernel.h"

#include "colour/ColourInputData.h"
#include "colour/ColourKernelFrame.h"
#include "framework/VixoKernelRegistration.h"

namespace Vixo {

VIXO_REGIST_KERNEL(ADJUST_HUE, "AdjustHue", AdjustHueKernel);

AdjustHueKernel::~AdjustHueKernel() = default;

uint32_t AdjustHueKernel::GetHueConfig(kort::VixoContext* context)
{
    float delta = 0.0F;
    VIXO_READ_CONFIG_FLOATS(context, 1, "input1Tensor", "delta", &delta, 1);
    // Widened to double without a range check here, so a delta of any size is passed on.
    hueConfig_.delta = static_cast<double>(delta);
    return 0;
}

uint32_t AdjustHueKernel::BuildVixoArgs(const std::shared_ptr<VixoOpsDesc>& desc)
{
    if (GetHueConfig(desc->GetDesc()) != 0) {
        VIXO_REPORT_INNER_ERR("Get Hue info fail.");
        return VIXO_FAILED;
    }
    if (GetInOutputPicInfo(desc, srcPicInfo_, dstPicInfo_, 0) != 0) {
        VIXO_REPORT_INNER_ERR("Fail to get AdjustHue input and output pic info.");
        return VIXO_FAILED;
    }
    return 0;
}

uint32_t AdjustHueKernel::BuildCmdlistBySqeInfo(VixoSqeInfoInter& sqeInfo)
{
    VIXO_REQUIRE_PROCESSOR(imcProcessor_);
    Imc::HsvExecutor executor(srcPicInfo_, dstPicInfo_, *checker_);
    // The pictures are checked before the delta is handed over and any descriptor is created.
    if (!executor.CheckUserPicForGraph()) {
        VIXO_REPORT_INNER_ERR("Check hue_param pic info fail, please check.");
        return VIXO_FAILED;
    }
    executor.SetHuePara(hueConfig_);
    return CreateTaskDescriptors(*imcProcessor_, executor, sqeInfo, CmdlistLimit(sqeInfo));
}

}  // namespace Vixo
