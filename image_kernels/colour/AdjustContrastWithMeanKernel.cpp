/*
 * Reads a three-channel mean and a factor from the op's inputs and has the pixel-augment executor
 * create contrast task descriptors from them. BuildVixoArgs fills the contrast record and both
 * picture infos, and BuildCmdlistBySqeInfo uses these members later, so the order of the two calls
 * matters. The mean may come in three data types and is brought to double on one common scale
 * before it is stored.
 */
#include "colour/AdjustContrastWithMeanKernel.h"

#include <cstring>
#include <string>

#include "colour/ColourInputData.h"
#include "colour/ColourKernelFrame.h"
#include "colour/HalfFloat.h"
#include "framework/VixoKernelRegistration.h"

namespace Vixo {

VIXO_REGIST_KERNEL(ADJUST_CONSTRAST_WITH_MEAN, "AdjustContrastWithMean", AdjustContrastWithMeanKernel);

namespace {

// Sets both the number of bytes demanded of the mean input and the number of elements read, so the
// two cannot drift apart.
constexpr size_t kMeanChannels = 3;

// Mean element `i` of the input's bytes, by the width and conversion of its data type.
double MeanElement(ko::DataType type, const uint8_t* bytes, size_t i)
{
    if (type == ko::DT_FLOAT) {
        // Copied bytewise because a uint8_t pointer promises no alignment for a float, and reading
        // through a cast pointer would break the aliasing rules.
        float value = 0.0F;
        std::memcpy(&value, bytes + i * sizeof(value), sizeof(value));
        return static_cast<double>(value);
    }
    if (type == ko::DT_FLOAT16) {
        uint16_t value = 0;
        std::memcpy(&value, bytes + i * sizeof(value), sizeof(value));
        return HalfToDouble(value);
    }
    // Reached for DT_UINT8, since the caller refuses other types first. Dividing by 255 brings
    // bytes to the float scale: 255 becomes 1.0 and 51 becomes 0.2.
    return static_cast<double>(bytes[i]) / 255.0;
}

}  // namespace

AdjustContrastWithMeanKernel::~AdjustContrastWithMeanKernel() = default;

uint32_t AdjustContrastWithMeanKernel::GetAdjustContrastWithMeanConfig(kort::VixoContext* ctx)
{
    const kort::Tensor* meanTensor = FindConfigInput(ctx, 1);
    VIXO_REQUIRE_CONFIG_INPUT(meanTensor, "inputMeanTensor");
    // The type decides the element width, so it is settled before the data is touched.
    const ko::DataType type = meanTensor->GetDataType();
    // The bytes required below are three times this width: 12 for float, 6 for float16 and 3 for
    // uint8.
    size_t width = 0;
    switch (type) {
        case ko::DT_FLOAT:
            width = sizeof(float);
            break;
        case ko::DT_FLOAT16:
            width = sizeof(uint16_t);
            break;
        case ko::DT_UINT8:
            width = sizeof(uint8_t);
            break;
        // A type added to this switch needs a branch in MeanElement as well, or its data would be
        // read there as single bytes.
        default:
            VIXO_REPORT_INVALID_VALUE("input mean type", std::to_string(static_cast<int>(type)),
                                      "VIXO Op AdjustContrastWithMean does not support input mean with type %d.",
                                      static_cast<int>(type));
            return VIXO_FAILED;
    }
    const void* meanData = ConfigData(*meanTensor);
    // Has to stand before the loop, which reads all three elements without checking the size
    // again.
    VIXO_REQUIRE_CONFIG_DATA(meanData, *meanTensor, "meanPtr", kMeanChannels * width);
    for (size_t i = 0; i < kMeanChannels; ++i) {
        // A reference into the member, so each converted element is stored at once and the log
        // lines show the value the executor will get.
        double& mean = contrastConfig_.mean[i];
        mean = MeanElement(type, static_cast<const uint8_t*>(meanData), i);
        if (type == ko::DT_FLOAT) {
            VIXO_LOGD("float contrast mean : {%lf}", mean);
        } else if (type == ko::DT_FLOAT16) {
            VIXO_LOGD("float16 contrast mean : {%lf}", mean);
        } else {
            VIXO_LOGD("uint8 contrast mean : {%lf}", mean);
        }
    }
    float factor = 0.0F;
    VIXO_READ_CONFIG_FLOATS(ctx, 2, "inputFactorTensor", "factorPtr", &factor, 1);
    contrastConfig_.factor = static_cast<double>(factor);
    return 0;
}

uint32_t AdjustContrastWithMeanKernel::BuildVixoArgs(const std::shared_ptr<VixoOpsDesc>& desc)
{
    // The inputs are read before the pictures, and a failure in either ends the build with
    // VIXO_FAILED.
    if (GetAdjustContrastWithMeanConfig(desc->GetDesc()) != 0) {
        VIXO_REPORT_INNER_ERR("Get adjust contrast WithMean config fail.");
        return VIXO_FAILED;
    }
    if (GetInOutputPicInfo(desc, srcPicInfo_, dstPicInfo_, 0) != 0) {
        VIXO_REPORT_INNER_ERR("Get src or dst pic info fail.");
        return VIXO_FAILED;
    }
    return 0;
}

uint32_t AdjustContrastWithMeanKernel::BuildCmdlistBySqeInfo(VixoSqeInfoInter& sqeInfo)
{
    VIXO_REQUIRE_PROCESSOR(imcProcessor_);
    Imc::PixAugExecutor executor(srcPicInfo_, dstPicInfo_, *checker_);
    if (!executor.CheckCommonPara()) {
        VIXO_REPORT_INNER_ERR("Check Contrast common para fail, please check.");
        return VIXO_FAILED;
    }
    if (!executor.CheckSupportedPicFmtForGraph(srcPicInfo_.picture_format, dstPicInfo_.picture_format)) {
        VIXO_REPORT_INNER_ERR("Check contrast_param pic format fail, please check.");
        return VIXO_FAILED;
    }
    // Set only after both picture checks have passed and before the descriptors are created, which
    // take their parameters from the executor.
    executor.SetContrastParam(contrastConfig_);
    return CreateTaskDescriptors(*imcProcessor_, executor, sqeInfo, CmdlistLimit(sqeInfo));
}

}  // namespace Vixo
