/*
 * Cuts one rectangle out of the source picture and writes it unscaled to the destination.
 * BuildVixoArgs collects the picture descriptions and the rectangle into members, and
 * BuildCmdlistBySqeInfo turns those members into tasks, so it has to run second. The rectangle's
 * size comes from the shape of input 1 and its corner from an attribute.
 */
#include "geometry/CropKernel.h"

#include <string>
#include <vector>

#include "colour/ColourPictures.h"
#include "framework/VixoKernelRegistration.h"
#include "framework/VixoTools.h"
#include "geometry/GeometryInputs.h"
#include "geometry/GeometryKernelFrame.h"
#include "geometry/GeometryKeywords.h"
#include "qvl_vixo_mpi/crop_resize_paste_executor.h"

namespace Vixo {

VIXO_REGIST_KERNEL(CROP, "Crop", CropKernel);

namespace {

constexpr size_t kMinOffsets = 2;

}  // namespace

CropKernel::~CropKernel() = default;

uint32_t CropKernel::GetCropConfig(const std::shared_ptr<VixoOpsDesc>& desc)
{
    VIXO_TAKE_CONTEXT_OR_FAIL(ctx, desc);
    VIXO_TAKE_INPUT_OR_FAIL(sizeTensor, ctx, 1, "input1Tensor");
    std::vector<int64_t> offsets;
    if (desc->GetListIntAttr(offsets, 1) != 0) {
        VIXO_REPORT_INNER_ERR("Get Crop offset(ListIntAttr) fail.");
        return VIXO_FAILED;
    }
    const kort::CompileTimeTensorDesc* inputDesc = ctx->GetInputDesc(0);
    if (inputDesc == nullptr) {
        VIXO_REPORT_NULL_ARG("context->GetInputDesc(0)");
        return VIXO_FAILED;
    }
    // The layout is taken from input 0 but applied to the shape of input 1. Outside NHWC a shape
    // of [1, 3, 224, 200] gives height 224 and width 200; under NHWC the same crop is [1, 224,
    // 200, 3].
    const bool channelsLast = PrimaryFormat(inputDesc->GetStorageFormat()) == ko::FORMAT_NHWC;
    const size_t heightDim = channelsLast ? 1 : 2;
    const size_t widthDim = channelsLast ? 2 : 3;
    if (offsets.size() < kMinOffsets) {
        VIXO_REPORT_INVALID_VALUE("Crop Offset Size", std::to_string(offsets.size()),
                                  "Crop offset size [%zu] should be >= 2", offsets.size());
        return VIXO_FAILED;
    }
    // The crop size is read from positions of input 1's shape; a shape that stops short has none.
    const kort::Shape& sizeShape = sizeTensor->GetShape().GetStorageShape();
    // widthDim is the larger of the two positions, so this one test covers both reads: 3
    // dimensions are enough for NHWC, 4 are needed otherwise.
    if (sizeShape.GetDimNum() <= widthDim) {
        VIXO_REPORT_INVALID_VALUE("input1Shape", std::to_string(sizeShape.GetDimNum()),
                                  "Crop size input has %zu dimensions, dimension %zu is needed.",
                                  sizeShape.GetDimNum(), widthDim);
        return VIXO_FAILED;
    }
    const uint32_t height = static_cast<uint32_t>(sizeShape.GetDim(heightDim));
    const uint32_t width = static_cast<uint32_t>(sizeShape.GetDim(widthDim));
    // The list is ordered top, then left; items after the second are ignored.
    cropResizeRegion_.top_offset = static_cast<uint32_t>(offsets[0]);
    cropResizeRegion_.left_offset = static_cast<uint32_t>(offsets[1]);
    cropResizeRegion_.crop_width = width;
    cropResizeRegion_.crop_height = height;
    // Making the resize size equal to the crop size is what keeps the picture unscaled, so the two
    // pairs must change together.
    cropResizeRegion_.resize_width = width;
    cropResizeRegion_.resize_height = height;
    cropResizeRegion_.interpolation = INTERPOLATION_BILINEAR;
    VIXO_LOGD("leftOffset:%u, topOffset:%u, cropHeight:%u, cropWidth:%u", cropResizeRegion_.left_offset,
              cropResizeRegion_.top_offset, height, width);
    return 0;
}

uint32_t CropKernel::BuildVixoArgs(const std::shared_ptr<VixoOpsDesc>& desc)
{
    VIXO_BUILD_SRC_DST_PICS(desc, srcPicInfo_, cropResizeRegion_.dest_pic_info);
    if (GetCropConfig(desc) != 0) {
        VIXO_REPORT_INNER_ERR("Get Crop Resize info fail.");
        return VIXO_FAILED;
    }
    return 0;
}

// Passes the single region by address as a batch of one. split is handed to
// SetBatchCropResizeParaForGraph before GeometryArgsLimit takes it, and that order has to stay.
uint32_t CropKernel::BuildCmdlistBySqeInfo(VixoSqeInfoInter& sqeInfo)
{
    VIXO_GEOMETRY_REQUIRE_PROCESSOR(imcProcessor_, VIXO_FAILED);
    Imc::CropResizePaddingPasteExecutor executor(srcPicInfo_, *checker_);
    executor.SetBlkDimNum();
    bool split = false;
    if (!executor.SetBatchCropResizeParaForGraph(&cropResizeRegion_, regionNum_, split)) {
        VIXO_REPORT_INNER_ERR("Set crop resize user para fail, please check.");
        return VIXO_FAILED;
    }
    return CreateGeometryTasks(*imcProcessor_, executor, sqeInfo,
                               GeometryArgsLimit(ArgsLimitRule::CAPPED_UNLESS_SPLIT, sqeInfo, split), true);
}

}  // namespace Vixo
