#include "colour/NormalizeV2Kernel.h"

#include <cstring>

#include "colour/ColourInputData.h"
#include "colour/ColourKernelFrame.h"
#include "colour/ColourPictures.h"
#include "colour/NormalizeCmdlist.h"
#include "framework/VixoKernelRegistration.h"

namespace Vixo {

VIXO_REGIST_KERNEL(NORMALIZE_V2, "NormalizeV2", NormalizeV2Kernel);

namespace {

constexpr uint32_t kChannels = 3;

}  // namespace

NormalizeV2Kernel::~NormalizeV2Kernel() = default;

uint32_t NormalizeV2Kernel::GetNormalizeConfig(kort::VixoContext* context)
{
    const kort::Tensor* meanTensor = FindConfigInput(context, 1, "input1Tensor");
    if (meanTensor == nullptr) {
        return VIXO_FAILED;
    }
    const kort::Tensor* varianceTensor = FindConfigInput(context, 2, "input2Tensor");
    if (varianceTensor == nullptr) {
        return VIXO_FAILED;
    }
    // Both addresses are resolved before either is judged.
    const void* meanData = ResolveConfigData(*meanTensor);
    const void* varianceData = ResolveConfigData(*varianceTensor);
    if (CheckConfigData(meanData, *meanTensor, "mean", kChannels * sizeof(float)) != 0 ||
        CheckConfigData(varianceData, *varianceTensor, "variance", kChannels * sizeof(float)) != 0) {
        return VIXO_FAILED;
    }
    float means[kChannels];
    float variances[kChannels];
    std::memcpy(means, meanData, sizeof(means));
    std::memcpy(variances, varianceData, sizeof(variances));
    for (uint32_t i = 0; i < kChannels; ++i) {
        normalizeConfig_.mean[i] = static_cast<double>(means[i]);
        normalizeConfig_.divisor[i] = static_cast<double>(variances[i]);
        VIXO_LOGD("vixo context mean[%u]:%f, variance[%u]:%f.", i, normalizeConfig_.mean[i], i,
                  normalizeConfig_.divisor[i]);
    }
    return 0;
}

uint32_t NormalizeV2Kernel::BuildVixoArgs(const std::shared_ptr<VixoOpsDesc>& desc)
{
    if (GetNormalizeConfig(desc->GetDesc()) != 0) {
        VIXO_REPORT_INNER_ERR("Get Normalize info fail.");
        return VIXO_FAILED;
    }
    VIXO_BUILD_SRC_DST_PICS(desc, srcPicInfo_, dstPicInfo_);
    return 0;
}

uint32_t NormalizeV2Kernel::BuildCmdlistBySqeInfo(VixoSqeInfoInter& sqeInfo)
{
    VIXO_REQUIRE_PROCESSOR(imcProcessor_);
    return BuildNormalizeCmdlist(*imcProcessor_, {srcPicInfo_, dstPicInfo_, *checker_}, normalizeConfig_, sqeInfo,
                                 "Check common para param fail, please check.");
}

}  // namespace Vixo
