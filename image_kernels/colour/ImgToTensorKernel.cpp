/*
 * Scales pixel values by running the normalisation with constants in place of node inputs.
 * BuildVixoArgs stores the constants and both pictures in members, which BuildCmdlistBySqeInfo
 * then passes to the executor, so it has to run second.
 */
#include "colour/ImgToTensorKernel.h"

#include "colour/ColourKernelFrame.h"
#include "colour/ColourPictures.h"
#include "framework/VixoKernelRegistration.h"

namespace Vixo {

VIXO_REGIST_KERNEL(IMG_TO_TENSOR, "ImgToTensor", ImgToTensorKernel);

ImgToTensorKernel::~ImgToTensorKernel() = default;

void ImgToTensorKernel::GetNormalizeConfig()
{
    // With mean 0 and divisor 255 a pixel of 255 becomes 1.0 and one of 51 becomes 0.2.
    for (size_t c = 0; c < 3; ++c) {
        normalizeConfig_.mean[c] = 0.0;
        normalizeConfig_.divisor[c] = 255.0;
    }
}

uint32_t ImgToTensorKernel::BuildVixoArgs(const std::shared_ptr<VixoOpsDesc>& desc)
{
    GetNormalizeConfig();
    VIXO_BUILD_SRC_DST_PICS(desc, srcPicInfo_, dstPicInfo_);
    return 0;
}

uint32_t ImgToTensorKernel::BuildCmdlistBySqeInfo(VixoSqeInfoInter& sqeInfo)
{
    VIXO_REQUIRE_PROCESSOR(imcProcessor_);
    Imc::PixAugExecutor executor(srcPicInfo_, dstPicInfo_, *checker_);
    if (!executor.CheckCommonPara()) {
        VIXO_REPORT_INNER_ERR("Check normalize common param fail, please check.");
        return VIXO_FAILED;
    }
    executor.SetNormalizeParam(normalizeConfig_);
    return CreateTaskDescriptors(*imcProcessor_, executor, sqeInfo, CmdlistLimit(sqeInfo));
}

}  // namespace Vixo
