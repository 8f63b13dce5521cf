/*
 * Prepares a saturation change as a weighted blend that needs two work pictures, one grey and one
 * RGB, in workspace blocks 0 and 1. The workspace request reports a size taken from the source
 * picture. BuildVixoArgs then reads the factor, describes source and destination, and places the
 * work pictures in the blocks. BuildCmdlistBySqeInfo hands these stored descriptions to the
 * executor, so it depends on a successful BuildVixoArgs on the same object.
 */
#include "colour/AdjustSaturationV2Kernel.h"

#include <string>

#include "colour/ColourInputData.h"
#include "colour/ColourKernelFrame.h"
#include "framework/VixoKernelRegistration.h"

namespace Vixo {

VIXO_REGIST_KERNEL(ADJUST_SATURATION_V2, "AdjustSaturationV2", AdjustSaturationV2Kernel);

namespace {

constexpr uint32_t kBlendingType = 7;

}  // namespace

AdjustSaturationV2Kernel::~AdjustSaturationV2Kernel() = default;

// Works from the source picture's description alone and needs none of the members BuildVixoArgs
// fills. The size is written only on success, so a caller must check the result before using it.
uint32_t AdjustSaturationV2Kernel::GetWorkSpaceBlockSize(const std::shared_ptr<VixoOpsDesc>& desc, size_t& size) const
{
    zu_imc_pic_info pic{};
    if (desc->GetOpPicShapeInfoByAttr(pic, true, 0, 0) != 0) {
        VIXO_REPORT_INNER_ERR("Get SaturationV2 input pic info from attr failed.");
        return VIXO_FAILED;
    }
    size = pic.picture_buffer_size;
    return 0;
}

uint32_t AdjustSaturationV2Kernel::CalcWorkSpaceMemSize(const std::shared_ptr<VixoOpsDesc>& desc, size_t& size)
{
    if (GetWorkSpaceBlockSize(desc, size) != 0) {
        return VIXO_FAILED;
    }
    VIXO_LOGD("Finish CalcWorkSpaceMemSize, AdjustSaturationV2Kernel WorkSpace MemSize is %zu", size);
    return 0;
}

// The two weights add up to 1, so a value that is equal in both blended pictures stays as it is. A
// factor of 1.5 gives beta -0.5, and 1.5 * 100 - 0.5 * 100 is still 100; a factor of 1 gives beta
// 0, and a factor of 0 gives beta 1.
uint32_t AdjustSaturationV2Kernel::GetBlendingConfig(kort::VixoContext* ctx)
{
    VIXO_LOGI("Start getting blending params from Op desc.");
    float alpha = 0.0F;
    VIXO_READ_CONFIG_FLOATS(ctx, 1, "input1Tensor", "alpha", &alpha, 1);
    blendConfigParam_.alpha = alpha;
    blendConfigParam_.gamma = 0.0F;
    blendConfigParam_.blending_type = kBlendingType;
    blendConfigParam_.left_offset = 0;
    blendConfigParam_.top_offset = 0;
    blendConfigParam_.beta = 1.0F - alpha;
    VIXO_LOGD("Finish getting Blending params. For blendConfigParam_, alpha is %f, beta is %f, gamma is %f, "
              "blending_type is %d, left_offset is %u, top_offset is %u.",
              static_cast<double>(blendConfigParam_.alpha), static_cast<double>(blendConfigParam_.beta),
              static_cast<double>(blendConfigParam_.gamma), static_cast<int>(blendConfigParam_.blending_type),
              blendConfigParam_.left_offset, blendConfigParam_.top_offset);
    return 0;
}

// The blocks were sized by a separate request from the source picture, while the work pictures
// declare the destination's buffer size: the device must not write past a block.
uint32_t AdjustSaturationV2Kernel::CheckWorkPicsFit(const std::shared_ptr<VixoOpsDesc>& desc) const
{
    // Both blocks are held to the same need, because both work pictures declare the destination's
    // full buffer size, even the grey one with its single channel.
    const uint32_t needed = saturationParam_.dst.picture_buffer_size;
    const std::string value = std::to_string(needed);
    if (!CheckWorkSpaceHolds(desc, 0, needed, "Work pic buffer size", value, "The grey work picture") ||
        !CheckWorkSpaceHolds(desc, 1, needed, "Work pic buffer size", value, "The RGB work picture")) {
        return VIXO_FAILED;
    }
    return 0;
}

// Reads the destination's size and strides, so GetInOutputPicInfo must have filled it before. It
// only describes the work pictures; whether the blocks are large enough is left to
// CheckWorkPicsFit.
uint32_t AdjustSaturationV2Kernel::GetSingleChnGrayPicInfo(const std::shared_ptr<VixoOpsDesc>& desc)
{
    void* greyAddr = nullptr;
    if (desc->GetWorkSpaceMem(greyAddr, 0) != 0) {
        VIXO_REPORT_INNER_ERR("Get firstWorkSpaceMem failed.");
        return VIXO_FAILED;
    }
    void* rgbAddr = nullptr;
    if (desc->GetWorkSpaceMem(rgbAddr, 1) != 0) {
        VIXO_REPORT_INNER_ERR("Get secondWorkSpaceMem failed.");
        return VIXO_FAILED;
    }
    const zu_imc_pic_info& dst = saturationParam_.dst;
    // The values are matched to the struct's fields by position, so their order must follow its
    // declaration. Grey takes one byte per pixel, which makes the row stride equal to the width.
    singleChnGrayPic_ = {greyAddr,          dst.picture_buffer_size,   dst.picture_width, dst.picture_height,
                         dst.picture_width, dst.picture_height_stride, PIXEL_FORMAT_YUV_400};
    // The RGB work picture is interleaved even when the destination is planar, so its stride is
    // computed, not copied: a width of 640 gives 1920 bytes per row.
    rgbWorkPic_ = {rgbAddr,
                   dst.picture_buffer_size,
                   dst.picture_width,
                   dst.picture_height,
                   3U * dst.picture_width,
                   dst.picture_height_stride,
                   PIXEL_FORMAT_RGB_888};
    VIXO_LOGD("For singleChnGrayPic_, picture_buffer_size is %u, picture_width is %u, picture_height is %u, "
              "picture_width_stride is %u, picture_height_stride is %u.",
              singleChnGrayPic_.picture_buffer_size, singleChnGrayPic_.picture_width, singleChnGrayPic_.picture_height,
              singleChnGrayPic_.picture_width_stride, singleChnGrayPic_.picture_height_stride);
    return 0;
}

uint32_t AdjustSaturationV2Kernel::BuildVixoArgs(const std::shared_ptr<VixoOpsDesc>& desc)
{
    if (GetBlendingConfig(desc->GetDesc()) != 0) {
        VIXO_REPORT_INNER_ERR("Fail to get blending params from Op desc.");
        return VIXO_FAILED;
    }
    if (GetInOutputPicInfo(desc, saturationParam_.src, saturationParam_.dst, 0) != 0) {
        VIXO_REPORT_INNER_ERR("Fail to get AdjustSaturationV2 input or output pic info.");
        return VIXO_FAILED;
    }
    VIXO_LOGD("The pixel format of saturationParam_.src is %d, format of saturationParam_.dst is %d.",
              static_cast<int>(saturationParam_.src.picture_format), static_cast<int>(saturationParam_.dst.picture_format));
    // Checked before the work pictures are derived from the destination, since those assume a
    // three-channel output of 8 bits per channel.
    const zu_pixel_format dstFormat = saturationParam_.dst.picture_format;
    if (dstFormat != PIXEL_FORMAT_RGB_888 && dstFormat != PIXEL_FORMAT_RGB_888_PLANAR) {
        VIXO_REPORT_INVALID_VALUE("Output pic format", std::to_string(static_cast<int32_t>(dstFormat)),
                                  "The format of output pic should be RGB_888 or RGB_888_PLANAR.");
        return VIXO_FAILED;
    }
    // The first call fetches the block addresses and fills the descriptions, the second compares
    // the block sizes; a failure of either stops the request before any task is built.
    if (GetSingleChnGrayPicInfo(desc) != 0 || CheckWorkPicsFit(desc) != 0) {
        VIXO_REPORT_INNER_ERR("Get SingleChnGrayPicInfo fail.");
        return VIXO_FAILED;
    }
    return 0;
}

uint32_t AdjustSaturationV2Kernel::BuildCmdlistBySqeInfo(VixoSqeInfoInter& sqeInfo)
{
    VIXO_REQUIRE_PROCESSOR(imcProcessor_);
    Imc::AdjustSaturationExecutor executor(saturationParam_.src, saturationParam_.dst, *checker_);
    // The work pictures and weights must be set before CheckUserPic, so that a rejected
    // combination ends here and no descriptors are created for it.
    executor.SetUserPara(singleChnGrayPic_, rgbWorkPic_, blendConfigParam_);
    if (!executor.CheckUserPic()) {
        VIXO_REPORT_INNER_ERR("Check adjustSaturation param fail, please check.");
        return VIXO_FAILED;
    }
    if (CreateTaskDescriptors(*imcProcessor_, executor, sqeInfo, CmdlistLimit(sqeInfo)) != 0) {
        VIXO_REPORT_INNER_ERR("CreateTlvList for AdjustSaturationOp failed.");
        return VIXO_FAILED;
    }
    // Set only after the descriptors were created, so the failure paths above leave the count as
    // the caller passed it.
    sqeInfo.sqeNum = 1;
    return 0;
}

}  // namespace Vixo
