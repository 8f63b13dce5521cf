/*
 * Turns a Gaussian blur node into task descriptors for the image unit. BuildVixoArgs fills
 * blurParam_ from the node's attributes and its two pictures. BuildCmdlistBySqeInfo later reads
 * that same member, has the executor check it and has the task written into the request, so it
 * needs a successful BuildVixoArgs first. A refused attribute ends the build at once and may leave
 * blurParam_ partly filled.
 */
#include "colour/BlurKernel.h"

#include <algorithm>
#include <string>

#include "colour/ColourKernelFrame.h"
#include "colour/ColourPictures.h"
#include "framework/ListAttrRecord.h"
#include "framework/VixoKernelRegistration.h"
#include "framework/VixoTools.h"

namespace Vixo {

VIXO_REGIST_KERNEL(GAUSSIAN_BLUR, "GaussianBlur", BlurKernel);

namespace {

// Both list attributes hold exactly two entries: width then height for the kernel size, x then y
// for sigma.
constexpr size_t kPairSize = 2;
constexpr uint32_t kBorderConstant = 0;
constexpr uint32_t kBorderReflect = 2;
// The builder never gets more than this, nor more than the request's argument buffer.
constexpr uint32_t kBlurArgsLimit = 20480;

// A kernel-size entry must fit the record's 32-bit field as it is.
bool KernelSizeEntry(const void* record, size_t idx, uint32_t& out)
{
    const int64_t entry = ListRecordItem<int64_t>(record, idx);
    // The range is tested before narrowing: 4294967299 would otherwise become 3 in the cast below
    // and pass for an ordinary size.
    if (entry < 0 || static_cast<uint64_t>(entry) > VIXO_MAX_UINT32) {
        VIXO_REPORT_INVALID_VALUE("kernelSize", std::to_string(entry),
                                  "Context kernelSize entry %zu is %lld, which does not fit 32 bits.", idx,
                                  static_cast<long long>(entry));
        return false;
    }
    out = static_cast<uint32_t>(entry);
    return true;
}

}  // namespace

BlurKernel::~BlurKernel() = default;

uint32_t BlurKernel::GetGaussianBlurConfig(const std::shared_ptr<VixoOpsDesc>& desc)
{
    const kort::VixoContext* ctx = desc->GetDesc();
    // Each step passes a null on, so the single test below covers a missing context, node info or
    // attribute set.
    const kort::ComputeNodeInfo* info = ctx == nullptr ? nullptr : ctx->GetComputeNodeInfo();
    const kort::RuntimeAttrs* attrs = info == nullptr ? nullptr : info->GetAttrs();
    if (attrs == nullptr) {
        VIXO_REPORT_NULL_ARG("attrs");
        return VIXO_FAILED;
    }
    const void* kernelSize = attrs->GetPointerByIndex(0);
    if (kernelSize == nullptr) {
        VIXO_REPORT_NULL_ARG("kernelSize");
        return VIXO_FAILED;
    }
    const size_t kernelCount = static_cast<size_t>(ListRecordCount(kernelSize));
    // The count is settled before entries 0 and 1 are read, so a shorter list is never read past
    // its end and a longer one is refused, not cut.
    if (kernelCount != kPairSize) {
        VIXO_REPORT_INVALID_VALUE("kernelSize list size", std::to_string(kernelCount),
                                  "Context kernelSize list size %zu is not equal %zu.", kernelCount, kPairSize);
        return VIXO_FAILED;
    }
    // A refused width stops here with the height unread; a refused height leaves the width already
    // stored.
    if (!KernelSizeEntry(kernelSize, 0, blurParam_.kernel_width) ||
        !KernelSizeEntry(kernelSize, 1, blurParam_.kernel_height)) {
        return VIXO_FAILED;
    }
    const void* sigma = attrs->GetPointerByIndex(1);
    if (sigma == nullptr) {
        VIXO_REPORT_NULL_ARG("sigma");
        return VIXO_FAILED;
    }
    const size_t sigmaCount = static_cast<size_t>(ListRecordCount(sigma));
    if (sigmaCount != kPairSize) {
        VIXO_REPORT_INVALID_VALUE("Sigma list size", std::to_string(sigmaCount),
                                  "Context sigma list size %zu is not equal to %zu.", sigmaCount, kPairSize);
        return VIXO_FAILED;
    }
    blurParam_.sigma_x = static_cast<double>(ListRecordItem<float>(sigma, 0));
    blurParam_.sigma_y = static_cast<double>(ListRecordItem<float>(sigma, 1));
    const char* paddingMode = static_cast<const char*>(attrs->GetPointerByIndex(2));
    if (paddingMode == nullptr) {
        VIXO_REPORT_NULL_ARG("paddingMode");
        return VIXO_FAILED;
    }
    const std::string mode = paddingMode;
    // The match is exact and case-sensitive, so "Reflect" is refused like an unknown mode.
    if (mode == "constant") {
        // Only constant padding sets the fill, to zero in every element; reflect leaves fill_value
        // as it was.
        std::fill(std::begin(blurParam_.fill_value), std::end(blurParam_.fill_value), 0.0);
        blurParam_.border_type = kBorderConstant;
    } else if (mode == "reflect") {
        blurParam_.border_type = kBorderReflect;
    } else {
        VIXO_REPORT_INVALID_VALUE("paddingMode", mode, "Only support padding mode constant and reflect, mode is: %s.",
                                  mode.c_str());
        return VIXO_FAILED;
    }
    VIXO_LOGD("blur kernel size[%u, %u], sigma[%f, %f], padding mode[%s].", blurParam_.kernel_width,
              blurParam_.kernel_height, blurParam_.sigma_x, blurParam_.sigma_y, mode.c_str());
    return 0;
}

uint32_t BlurKernel::BuildVixoArgs(const std::shared_ptr<VixoOpsDesc>& desc)
{
    // Attributes come before pictures, so a bad attribute is refused without the pictures being
    // described.
    if (GetGaussianBlurConfig(desc) != 0) {
        VIXO_REPORT_INNER_ERR("Get gaussian blur config fail.");
        return VIXO_FAILED;
    }
    VIXO_BUILD_SRC_DST_PICS(desc, blurParam_.src, blurParam_.dst);
    return 0;
}

uint32_t BlurKernel::BuildCmdlistBySqeInfo(VixoSqeInfoInter& sqeInfo)
{
    VIXO_REQUIRE_PROCESSOR(imcProcessor_);
    Imc::BlurExecutor executor(blurParam_.src, blurParam_.dst, *checker_);
    // The check takes the parameters as an argument, so it can run before the setter, and refused
    // values never reach the executor's settings.
    if (!executor.CheckGaussianParamForGraph(blurParam_)) {
        VIXO_REPORT_INNER_ERR("Check gaussian blur param fail, please check.");
        return VIXO_FAILED;
    }
    executor.SetGaussianParam(blurParam_);
    // The smaller bound wins: a 65536-byte argument buffer gives a limit of 20480, an 8192-byte
    // one gives 8192.
    return CreateTaskDescriptors(*imcProcessor_, executor, sqeInfo, std::min(kBlurArgsLimit, sqeInfo.argsSize));
}

}  // namespace Vixo
