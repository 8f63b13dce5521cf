/*
 * Turns the value of input 1 into a multiplier and an addend and has the pixel-augment executor
 * create the task descriptors for them. Two op types share the class, and the type of the op at
 * hand decides which half of the pair the input fills. BuildVixoArgs stores the pair and both
 * picture infos in members that BuildCmdlistBySqeInfo reads, so it has to succeed first.
 */
#include "colour/AdjustBrightnessKernel.h"

#include "colour/ColourInputData.h"
#include "colour/ColourKernelFrame.h"
#include "colour/ColourPictures.h"
#include "framework/VixoKernelRegistration.h"

namespace Vixo {

VIXO_REGIST_KERNEL(ADJUST_BRIGHTNESS, "AdjustBrightness", AdjustBrightnessKernel);
VIXO_REGIST_KERNEL(ADJUST_BRIGHTNESS_V2, "AdjustBrightnessV2", AdjustBrightnessKernel);

AdjustBrightnessKernel::~AdjustBrightnessKernel() = default;

uint32_t AdjustBrightnessKernel::GetAdjustBrightnessCfg(kort::VixoContext* ctx)
{
    float delta = 0.0F;
    VIXO_READ_CONFIG_FLOATS(ctx, 1, "inputTensor", "delta", &delta, 1);
    // Multiplier 1.0 is neutral, so only the shift acts: delta 0.2 gives {1.0, 0.2}.
    brightnessConfig_ = {1.0, static_cast<double>(delta)};
    return 0;
}

uint32_t AdjustBrightnessKernel::GetAdjustBrightnessV2Cfg(kort::VixoContext* ctx)
{
    float factor = 0.0F;
    VIXO_READ_CONFIG_FLOATS(ctx, 1, "inputTensor", "factor", &factor, 1);
    brightnessConfig_ = {static_cast<double>(factor), 0.0};
    return 0;
}

uint32_t AdjustBrightnessKernel::BuildVixoArgs(const std::shared_ptr<VixoOpsDesc>& desc)
{
    kort::VixoContext* ctx = desc->GetDesc();
    // Every type other than ADJUST_BRIGHTNESS is read as a factor, so a third registration of this
    // class would need its own case here.
    const uint32_t read = desc->GetType() == ADJUST_BRIGHTNESS ? GetAdjustBrightnessCfg(ctx) : GetAdjustBrightnessV2Cfg(ctx);
    if (read != 0) {
        VIXO_REPORT_INNER_ERR("Get AdjustBrightnessCfg info fail.");
        return VIXO_FAILED;
    }
    VIXO_BUILD_SRC_DST_PICS(desc, srcPicInfo_, dstPicInfo_);
    return 0;
}

uint32_t AdjustBrightnessKernel::BuildCmdlistBySqeInfo(VixoSqeInfoInter& sqeInfo)
{
    VIXO_REQUIRE_PROCESSOR(imcProcessor_);
    Imc::PixAugExecutor executor(srcPicInfo_, dstPicInfo_, *checker_);
    // Both checks come before the descriptors are created, so a refused picture leaves sqeInfo
    // without any from this call.
    if (!executor.CheckCommonPara()) {
        VIXO_REPORT_INNER_ERR("Check brightness common para fail, please check.");
        return VIXO_FAILED;
    }
    if (!executor.CheckSupportedPicFmtForGraph(srcPicInfo_.picture_format, dstPicInfo_.picture_format)) {
        VIXO_REPORT_INNER_ERR("Check param_ pic format fail, please check.");
        return VIXO_FAILED;
    }
    executor.SetBrightnessParam(brightnessConfig_);
    return CreateTaskDescriptors(*imcProcessor_, executor, sqeInfo, CmdlistLimit(sqeInfo));
}

}  // namespace Vixo
