#ifndef VIXO_GEOMETRY_IMG_CROP_KERNEL_H
#define VIXO_GEOMETRY_IMG_CROP_KERNEL_H

// "ImgCrop": one integer pixel box [x1, y1, x2, y2] (input 1, 16 bytes) with its source index
// (input 2, 4 bytes) cut out of the source into the destination, in the crop-with-split form.

#include "framework/VixoKernel.h"
#include "qvl_vixo_mpi/crop_resize_records.h"

namespace Vixo {

class VIXO_EXPORT ImgCropKernel : public VixoKernel {
public:
    ~ImgCropKernel() override;
    uint32_t BuildVixoArgs(const std::shared_ptr<VixoOpsDesc>& desc) override;
    uint32_t BuildCmdlistBySqeInfo(VixoSqeInfoInter& sqeInfo) override;

    uint32_t GetCropConfig(const std::shared_ptr<VixoOpsDesc>& desc);

private:
    zu_imc_crop_region_info cropRegionInfo_{};
    zu_imc_pic_info srcPicInfo_{};
};

}  // namespace Vixo

#endif
