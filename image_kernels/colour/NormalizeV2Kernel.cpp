/*
 * Normalises a picture with means and divisors taken from two of the node's inputs. BuildVixoArgs
 * copies those values and the picture descriptions into members; BuildCmdlistBySqeInfo uses only
 * these members and the request, so it depends on an earlier successful build.
 */
#include "colour/NormalizeV2Kernel.h"

#include <cstring>

#include "colour/ColourInputData.h"
#include "colour/ColourKernelFrame.h"
#include "colour/ColourPictures.h"
#include "framework/VixoKernelRegistration.h"

namespace Vixo {

VIXO_REGIST_KERNEL(NORMALIZE_V2, "NormalizeV2", NormalizeV2Kernel);

namespace {

constexpr uint32_t kChannels = 3;

}  // namespace

NormalizeV2Kernel::~NormalizeV2Kernel() = default;

uint32_t NormalizeV2Kernel::GetNormalizeConfig(kort::VixoContext* context)
{
    // Both tensors are looked up before any data is judged, so a missing input 2 is reported ahead
    // of a fault in the means' data.
    const kort::Tensor* meanTensor = FindConfigInput(context, 1);
    VIXO_REQUIRE_CONFIG_INPUT(meanTensor, "input1Tensor");
    const kort::Tensor* varianceTensor = FindConfigInput(context, 2);
    VIXO_REQUIRE_CONFIG_INPUT(varianceTensor, "input2Tensor");
    // Both addresses are resolved before either is judged.
    const void* meanData = ConfigData(*meanTensor);
    const void* varianceData = ConfigData(*varianceTensor);
    float means[kChannels];
    float variances[kChannels];
    // The arrays set the size needed: three floats, 12 bytes. An input holding more passes, and
    // only its first three values are used.
    VIXO_REQUIRE_CONFIG_DATA(meanData, *meanTensor, "mean", sizeof(means));
    VIXO_REQUIRE_CONFIG_DATA(varianceData, *varianceTensor, "variance", sizeof(variances));
    // A byte copy reads the floats without requiring the tensor's address to be aligned for them.
    std::memcpy(means, meanData, sizeof(means));
    std::memcpy(variances, varianceData, sizeof(variances));
    for (uint32_t i = 0; i < kChannels; ++i) {
        normalizeConfig_.mean[i] = static_cast<double>(means[i]);
        // The variance goes in as the divisor with no square root taken: mean 10 and variance 4
        // turn 30 into 5.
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
    Imc::PixAugExecutor executor(srcPicInfo_, dstPicInfo_, *checker_);
    // The common check covers the pictures and runs before the means and divisors are set.
    if (!executor.CheckCommonPara()) {
        VIXO_REPORT_INNER_ERR("Check common para param fail, please check.");
        return VIXO_FAILED;
    }
    executor.SetNormalizeParam(normalizeConfig_);
    return CreateTaskDescriptors(*imcProcessor_, executor, sqeInfo, CmdlistLimit(sqeInfo));
}

}  // namespace Vixo
