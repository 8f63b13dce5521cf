/*
 * Cuts one pixel box out of a source picture. BuildVixoArgs runs first and leaves the source
 * picture, the destination picture and the box in the members; BuildCmdlistBySqeInfo then checks
 * them and builds the tasks from them. The destination has no member of its own: it travels inside
 * the crop region.
 */
#include "geometry/ImgCropKernel.h"

#include <cstring>

#include "framework/VixoKernelRegistration.h"
#include "geometry/GeometryInputs.h"
#include "geometry/GeometryKernelFrame.h"
#include "qvl_vixo_mpi/crop_resize_paste_executor.h"

namespace Vixo {

VIXO_REGIST_KERNEL(IMG_CROP, "ImgCrop", ImgCropKernel);

namespace {

constexpr size_t kBoxBytes = 4 * sizeof(int32_t);
constexpr size_t kBoxIndexBytes = sizeof(int32_t);

}  // namespace

ImgCropKernel::~ImgCropKernel() = default;

uint32_t ImgCropKernel::GetCropConfig(const std::shared_ptr<VixoOpsDesc>& desc)
{
    VIXO_TAKE_CONTEXT_OR_FAIL(ctx, desc);
    VIXO_TAKE_INPUT_OR_FAIL(boxTensor, ctx, 1, "boxTensor");
    VIXO_TAKE_INPUT_OR_FAIL(indexTensor, ctx, 2, "boxIndexTensor");
    VIXO_TAKE_INPUT_DATA_OR_FAIL(boxData, boxTensor, "boxData");
    VIXO_TAKE_INPUT_DATA_OR_FAIL(indexData, indexTensor, "boxIndexData");
    // Both byte sizes must match exactly, which keeps the memcpy calls below within the tensors
    // and limits a request to a single box.
    const size_t boxBytes = boxTensor->GetTensorData().size;
    if (boxBytes != kBoxBytes) {
        VIXO_REPORT_INNER_ERR("only support boxTensor size be %zu, current is %zu", kBoxBytes, boxBytes);
        return VIXO_FAILED;
    }
    const size_t indexBytes = indexTensor->GetTensorData().size;
    if (indexBytes != kBoxIndexBytes) {
        VIXO_REPORT_INNER_ERR("only support boxIndexTensor size be %zu, current is %zu", kBoxIndexBytes, indexBytes);
        return VIXO_FAILED;
    }
    int32_t index = 0;
    // Copying the bytes out avoids relying on the alignment of the tensor data.
    std::memcpy(&index, indexData, sizeof(index));
    if (index != 0) {
        VIXO_REPORT_INNER_ERR("only support crop for source picture 0, current is %d", index);
        return VIXO_FAILED;
    }
    // [x1, y1, x2, y2]; the sizes wrap in 32 bits as the executor expects, without signed overflow.
    uint32_t box[4];
    std::memcpy(box, boxData, sizeof(box));
    cropRegionInfo_.left_offset = box[0];
    cropRegionInfo_.top_offset = box[1];
    // x2 and y2 lie just outside the box: [10, 20, 110, 70] gives offset (10, 20), width 100 and
    // height 50.
    cropRegionInfo_.crop_width = box[2] - box[0];
    cropRegionInfo_.crop_height = box[3] - box[1];
    VIXO_LOGD("leftOffset:%u, topOffset:%u, cropHeight:%u, cropWidth:%u", cropRegionInfo_.left_offset,
              cropRegionInfo_.top_offset, cropRegionInfo_.crop_height, cropRegionInfo_.crop_width);
    return 0;
}

uint32_t ImgCropKernel::BuildVixoArgs(const std::shared_ptr<VixoOpsDesc>& desc)
{
    if (GetInOutputPicInfo(desc, srcPicInfo_, cropRegionInfo_.dest_pic_info, 0) != 0) {
        VIXO_REPORT_INNER_ERR("Get src or dst pic info fail.");
        return VIXO_FAILED;
    }
    if (GetCropConfig(desc) != 0) {
        VIXO_REPORT_INNER_ERR("Get Crop info fail.");
        return VIXO_FAILED;
    }
    return 0;
}

uint32_t ImgCropKernel::BuildCmdlistBySqeInfo(VixoSqeInfoInter& sqeInfo)
{
    if (imcProcessor_ == nullptr) {
        VIXO_REPORT_NULL_ARG("imcProcessor_");
        return VIXO_FAILED;
    }
    Imc::CropResizePaddingPasteExecutor executor(srcPicInfo_, *checker_);
    executor.SetBlkDimNum();
    bool split = false;
    // The order matters: the crop parameters are set only after both pictures pass their checks,
    // and that setter fills in the split flag the limit depends on.
    if (!Check32kSrcPicParams(srcPicInfo_) || !Check32kDstPicParams(cropRegionInfo_.dest_pic_info) ||
        !executor.SetCropParaForSplit(cropRegionInfo_, split)) {
        VIXO_REPORT_INNER_ERR("Check crop pic info and crop params fail, please check.");
        return VIXO_FAILED;
    }
    // The flag only selects the limit, a tenth of the buffer or 8192. The processor is asked for a
    // split build in either case.
    return CreateGeometryTasks(*imcProcessor_, executor, sqeInfo,
                               GeometryArgsLimit(ArgsLimitRule::TENTH_IF_SPLIT, sqeInfo, split), true);
}

}  // namespace Vixo
