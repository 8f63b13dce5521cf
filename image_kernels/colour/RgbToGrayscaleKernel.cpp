#include "colour/RgbToGrayscaleKernel.h"

#include <string>

#include "colour/ColourKernelFrame.h"
#include "framework/VixoKernelRegistration.h"

namespace Vixo {

VIXO_REGIST_KERNEL(RGB_TO_GRAYSCALE, "RgbToGrayscale", RgbToGrayscaleKernel);

namespace {

constexpr int64_t kThreeChannels = 3;

}  // namespace

RgbToGrayscaleKernel::~RgbToGrayscaleKernel() = default;

uint32_t RgbToGrayscaleKernel::GetOutputChannelNum(const std::shared_ptr<VixoOpsDesc>& desc,
                                                   int64_t& outputChannelNum) const
{
    if (desc->GetIntAttr(outputChannelNum, 1) != 0) {
        VIXO_REPORT_INNER_ERR("Get RgbToGrayscale outputChannel attr failed.");
        return VIXO_FAILED;
    }
    if (outputChannelNum != 1 && outputChannelNum != kThreeChannels) {
        VIXO_REPORT_INVALID_VALUE("outputChannelNum", std::to_string(outputChannelNum),
                                  "outputChannelNum should be 1 or 3, not supported output channels num [%ld].",
                                  static_cast<long>(outputChannelNum));
        return VIXO_FAILED;
    }
    return 0;
}

// Block 0 holds the source picture, its shape taken with the layout of attribute 0.
uint32_t RgbToGrayscaleKernel::GetWorkSpaceSize(const std::shared_ptr<VixoOpsDesc>& desc, size_t& size) const
{
    zu_imc_pic_info pic{};
    if (desc->GetOpPicShapeInfoByAttr(pic, true, 0, 0) != 0) {
        VIXO_REPORT_INNER_ERR("Get input pic info from attr failed.");
        return VIXO_FAILED;
    }
    size = pic.picture_buffer_size;
    return 0;
}

uint32_t RgbToGrayscaleKernel::CalcWorkSpaceMemSize(const std::shared_ptr<VixoOpsDesc>& desc, size_t& size)
{
    int64_t channels = 1;
    if (GetOutputChannelNum(desc, channels) != 0) {
        VIXO_REPORT_INNER_ERR("get output_channels attr failed.");
        return VIXO_FAILED;
    }
    if (channels == kThreeChannels && GetWorkSpaceSize(desc, size) != 0) {
        return VIXO_FAILED;
    }
    VIXO_LOGD("Finish CalcWorkSpaceMemSize, RgbToGrayscale WorkSpace MemSize is %zu", size);
    return 0;
}

// The block was sized by a separate request; the device writes a picture of the source's size
// into it, so a source that declares more than the block holds is refused.
uint32_t RgbToGrayscaleKernel::CheckWorkSpaceFits(const std::shared_ptr<VixoOpsDesc>& desc) const
{
    const uint32_t needed = srcPicInfo_.picture_buffer_size;
    return CheckWorkSpaceHolds(desc, 0, needed, "Work pic buffer size", std::to_string(needed), "The work picture")
               ? 0
               : VIXO_FAILED;
}

uint32_t RgbToGrayscaleKernel::BuildVixoArgs(const std::shared_ptr<VixoOpsDesc>& desc)
{
    // The destination is described as RGB and made single-channel for one output channel: the
    // output's tensor must hold the picture the device finally writes.
    if (GetInOutputPicInfoToRewrite(desc, srcPicInfo_, dstPicInfo_, 0) != 0) {
        VIXO_REPORT_INNER_ERR("build src or dst pic info failed.");
        return VIXO_FAILED;
    }
    if (GetOutputChannelNum(desc, outputChannelNum_) != 0) {
        VIXO_REPORT_INNER_ERR("get output_channels attr failed.");
        return VIXO_FAILED;
    }
    const zu_imc_pic_info finalDst = outputChannelNum_ == 1 ? SingleChannelPic(dstPicInfo_) : dstPicInfo_;
    if (!CheckFinalDstPicHeld(desc, finalDst, 0)) {
        VIXO_REPORT_INNER_ERR("build src or dst pic info failed.");
        return VIXO_FAILED;
    }
    if (outputChannelNum_ == kThreeChannels) {
        if (desc->GetWorkSpaceMem(workSpaceAddr_, 0) != 0) {
            VIXO_REPORT_INNER_ERR("get workspace mem failed.");
            return VIXO_FAILED;
        }
        if (CheckWorkSpaceFits(desc) != 0) {
            return VIXO_FAILED;
        }
    }
    return 0;
}

zu_imc_pic_info RgbToGrayscaleKernel::SingleChannelPic(const zu_imc_pic_info& rgb)
{
    // The row pitch is kept from the described stride, so a padded output keeps its padding: an
    // 8-bit packed row of 3 bytes per pixel becomes 1, a float packed row of 12 becomes 4, and a
    // planar picture's stride already counts one plane.
    zu_imc_pic_info grey = rgb;
    const zu_pixel_format format = rgb.picture_format;
    const bool packed = format == PIXEL_FORMAT_RGB_888 || format == 1012U;
    const uint32_t stride = packed ? rgb.picture_width_stride / 3U : rgb.picture_width_stride;
    const bool eightBit = format == PIXEL_FORMAT_RGB_888 || format == PIXEL_FORMAT_RGB_888_PLANAR;
    grey.picture_format = eightBit ? PIXEL_FORMAT_YUV_400 : PIXEL_FORMAT_FLOAT32_SINGLE;
    grey.picture_width_stride = stride;
    grey.picture_buffer_size = rgb.picture_height_stride * stride;
    return grey;
}

void RgbToGrayscaleKernel::UpdateSingleChannePicInfo()
{
    dstPicInfo_ = SingleChannelPic(dstPicInfo_);
}

uint32_t RgbToGrayscaleKernel::BuildCmdlistBySqeInfo(VixoSqeInfoInter& sqeInfo)
{
    VIXO_REQUIRE_PROCESSOR(imcProcessor_);
    if (!CheckSrcPicParams(srcPicInfo_) || !CheckDstPicParams(dstPicInfo_)) {
        return VIXO_FAILED;
    }
    if (outputChannelNum_ == 1) {
        UpdateSingleChannePicInfo();
    }
    Imc::RgbToGrayscaleExecutor executor(srcPicInfo_, dstPicInfo_, *checker_);
    executor.SetRgbToGrayscaleParams(static_cast<int32_t>(outputChannelNum_), workSpaceAddr_);
    if (CreateTaskDescriptors(*imcProcessor_, executor, sqeInfo, CmdlistLimit(sqeInfo)) != 0) {
        VIXO_REPORT_INNER_ERR("CreateTlvListForOpKernel for RgbToGrayscale Op failed, please check.");
        return VIXO_FAILED;
    }
    return 0;
}

}  // namespace Vixo
