#ifndef VIXO_GEOMETRY_CROP_RESIZE_KERNEL_H
#define VIXO_GEOMETRY_CROP_RESIZE_KERNEL_H

// "CropAndResize" and "CropAndResizeV2": up to 256 boxes, normalised to the source size (input 1),
// each cut out and resized to its own size (input 3) into its own output, in one batch.

#include "framework/DynamicGraphOpsDesc.h"
#include "framework/VixoKernel.h"
#include "qvl_vixo_mpi/crop_resize_records.h"

namespace Vixo {

class VIXO_EXPORT CropResizeKernel : public VixoKernel {
public:
    ~CropResizeKernel() override;
    uint32_t BuildVixoArgs(const std::shared_ptr<VixoOpsDesc>& desc) override;
    uint32_t BuildCmdlistBySqeInfo(VixoSqeInfoInter& sqeInfo) override;

    uint32_t GetCropResizeConfig(const std::shared_ptr<VixoOpsDesc>& desc);
    // Box i at boxes + 4i ([y1, x1, y2, x2]), its index at boxIndex + i, its size at cropSize + 2i
    // ([height, width]); the caller guarantees `regionNum_` of each.
    uint32_t SetCropResizeInfo(const float* boxes, const int* boxIndex, const int* cropSize,
                               unsigned int interpolation);

private:
    zu_imc_pic_info srcPicInfo_{};
    zu_imc_crop_resize_paste_region cropResizeRegions_[MAX_BATCH_PIC_NUM]{};
    uint32_t regionNum_ = 0;
};

}  // namespace Vixo

#endif
