/*
 * Cuts a batch of boxes out of one source picture and resizes each into its own destination.
 * BuildVixoArgs fills the members in a fixed order: the source description, then the destinations
 * with their count, then the boxes, because the box step scales by the source size and loops over
 * the count. BuildCmdlistBySqeInfo then makes the tasks from these members. Both op types
 * registered here share this one path.
 */
#include "geometry/CropResizeKernel.h"

#include <cmath>
#include <cstring>
#include <string>

#include "framework/VixoKernelRegistration.h"
#include "geometry/GeometryInputs.h"
#include "geometry/GeometryKernelFrame.h"
#include "geometry/GeometryKeywords.h"
#include "geometry/SaturatingConvert.h"
#include "qvl_vixo_mpi/crop_resize_paste_executor.h"

namespace Vixo {

VIXO_REGIST_KERNEL(CROP_AND_RESIZE, "CropAndResize", CropResizeKernel);
VIXO_REGIST_KERNEL(CROP_AND_RESIZE_V2, "CropAndResizeV2", CropResizeKernel);

namespace {

constexpr size_t kBoxValues = 4;
constexpr size_t kSizeValues = 2;

// Host data need not be aligned for its element type.
template <typename T>
T ValueAt(const T* values, size_t idx)
{
    T value;
    std::memcpy(&value, values + idx, sizeof(value));
    return value;
}

}  // namespace

CropResizeKernel::~CropResizeKernel() = default;

// Turns box i into region i: for i = 2 it reads boxes 8 to 11 and cropSize 4 and 5. regionNum_
// must not exceed the length of cropResizeRegions_. An error stops the loop with earlier regions
// already written, so the caller must give up the whole batch.
uint32_t CropResizeKernel::SetCropResizeInfo(const float* boxes, const int* boxIndex, const int* cropSize,
                                             unsigned int interpolation)
{
    const float width = static_cast<float>(srcPicInfo_.picture_width);
    const float height = static_cast<float>(srcPicInfo_.picture_height);
    for (uint32_t i = 0; i < regionNum_; ++i) {
        const int index = ValueAt(boxIndex, i);
        // The kernel holds a single source picture, so an index other than 0 has nothing to refer
        // to.
        if (index != 0) {
            VIXO_REPORT_INVALID_VALUE("Src pic idx", std::to_string(index),
                                      "Vixo only support crop for source picture 0, current is %d", index);
            return VIXO_FAILED;
        }
        const float y1 = ValueAt(boxes, kBoxValues * i);
        const float x1 = ValueAt(boxes, kBoxValues * i + 1);
        const float y2 = ValueAt(boxes, kBoxValues * i + 2);
        const float x2 = ValueAt(boxes, kBoxValues * i + 3);
        const int resizeHeight = ValueAt(cropSize, kSizeValues * i);
        const int resizeWidth = ValueAt(cropSize, kSizeValues * i + 1);
        VIXO_LOGD("boxNum: %d .", static_cast<int>(regionNum_));
        VIXO_LOGD("box value 0: %f, box value 1: %f, box value 2: %f, box value 3: %f .", static_cast<double>(y1),
                  static_cast<double>(x1), static_cast<double>(y2), static_cast<double>(x2));
        VIXO_LOGD("resize width : %d, resize height: %d .", resizeWidth, resizeHeight);
        zu_imc_crop_resize_paste_region& region = cropResizeRegions_[i];
        // Box values are fractions of the source size. With a width of 200, x1 = 0.25 and x2 =
        // 0.75 give left_offset 50 and crop_width 200 * 0.75 - 50 = 100.
        region.left_offset = SaturateToUint32(width * x1);
        region.top_offset = SaturateToUint32(height * y1);
        // Product and difference rounded once: the far edge less the offset already taken.
        region.crop_width = SaturateToUint32(std::fmaf(width, x2, -static_cast<float>(region.left_offset)));
        // Subtracting the converted offset keeps the far edge in place: a fraction lost from
        // top_offset is made up in crop_height. The offsets therefore have to be set before the
        // crop sizes.
        region.crop_height = SaturateToUint32(std::fmaf(height, y2, -static_cast<float>(region.top_offset)));
        region.resize_width = static_cast<uint32_t>(resizeWidth);
        region.resize_height = static_cast<uint32_t>(resizeHeight);
        region.interpolation = interpolation;
    }
    return 0;
}

// Checks the three inputs and the method, then has SetCropResizeInfo fill the regions. That method
// reads through raw pointers without knowing their lengths, so the byte checks have to come before
// it.
uint32_t CropResizeKernel::GetCropResizeConfig(const std::shared_ptr<VixoOpsDesc>& desc)
{
    VIXO_TAKE_CONTEXT_OR_FAIL(ctx, desc);
    VIXO_TAKE_INPUT_OR_FAIL(boxesTensor, ctx, 1, "input1Tensor");
    VIXO_TAKE_INPUT_OR_FAIL(indexTensor, ctx, 2, "input2Tensor");
    VIXO_TAKE_INPUT_OR_FAIL(sizeTensor, ctx, 3, "input3Tensor");
    VIXO_TAKE_INPUT_DATA_OR_FAIL(boxes, boxesTensor, "input1Data");
    VIXO_TAKE_INPUT_DATA_OR_FAIL(boxIndex, indexTensor, "input2Data");
    VIXO_TAKE_INPUT_DATA_OR_FAIL(cropSize, sizeTensor, "input3Data");
    // With 4-byte integers, 3 regions need 48 bytes of boxes, 12 of indices and 24 of sizes.
    // Larger inputs pass, and the surplus is not read.
    VIXO_REQUIRE_INPUT_BYTES(boxesTensor, "input1Data", regionNum_ * kBoxValues * sizeof(float));
    VIXO_REQUIRE_INPUT_BYTES(indexTensor, "input2Data", regionNum_ * sizeof(int));
    VIXO_REQUIRE_INPUT_BYTES(sizeTensor, "input3Data", regionNum_ * kSizeValues * sizeof(int));
    std::string method;
    if (desc->GetStringAttr(method, 1) != 0) {
        VIXO_REPORT_INNER_ERR("Get CropAndResize method attr failed.");
        return VIXO_FAILED;
    }
    // A starting value and not a fallback: a method that the keyword table lacks is refused below.
    uint32_t interpolation = INTERPOLATION_BILINEAR;
    if (!FindKeywordCode(BilinearNearestCodes(), method, interpolation)) {
        VIXO_REPORT_INVALID_VALUE("interpolationMode", method,
                                  "Only support bilinear and nearest, current interpolation is %s.", method.c_str());
        return VIXO_FAILED;
    }
    if (SetCropResizeInfo(static_cast<const float*>(boxes), static_cast<const int*>(boxIndex),
                          static_cast<const int*>(cropSize), interpolation) != 0) {
        VIXO_REPORT_INNER_ERR("Set CropAndResize info failed.");
        return VIXO_FAILED;
    }
    return 0;
}

uint32_t CropResizeKernel::BuildVixoArgs(const std::shared_ptr<VixoOpsDesc>& desc)
{
    if (desc->GetSrcPicInfo(srcPicInfo_) != 0) {
        VIXO_REPORT_INNER_ERR("Build src pic info fail.");
        return VIXO_FAILED;
    }
    if (desc->GetBatchDstPicInfo(cropResizeRegions_, regionNum_) != 0) {
        VIXO_REPORT_INNER_ERR("Build dst pic info fail.");
        return VIXO_FAILED;
    }
    if (GetCropResizeConfig(desc) != 0) {
        VIXO_REPORT_INNER_ERR("Get Crop Resize info fail.");
        return VIXO_FAILED;
    }
    return 0;
}

// Relies on the regions and count that a successful BuildVixoArgs leaves behind. split goes to the
// executor first and then to GeometryArgsLimit, so the two calls cannot be swapped.
uint32_t CropResizeKernel::BuildCmdlistBySqeInfo(VixoSqeInfoInter& sqeInfo)
{
    VIXO_GEOMETRY_REQUIRE_PROCESSOR(imcProcessor_, VIXO_FAILED);
    Imc::CropResizePaddingPasteExecutor executor(srcPicInfo_, *checker_);
    executor.SetBlkDimNum();
    bool split = false;
    if (!executor.SetBatchCropResizeParaForGraph(cropResizeRegions_, regionNum_, split)) {
        VIXO_REPORT_INNER_ERR("Set crop resize user para fail, please check.");
        return VIXO_FAILED;
    }
    return CreateGeometryTasks(*imcProcessor_, executor, sqeInfo,
                               GeometryArgsLimit(ArgsLimitRule::CAPPED_UNLESS_SPLIT, sqeInfo, split), true);
}

}  // namespace Vixo
