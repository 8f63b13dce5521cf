#ifndef VIXO_GEOMETRY_CROP_KERNEL_H
#define VIXO_GEOMETRY_CROP_KERNEL_H

// "Crop": one rectangle of the source, unscaled, into the destination. The corner comes from the
// offsets attribute, the size from the storage shape of input 1 (whose data is never read).

#include "framework/VixoKernel.h"
#include "qvl_vixo_mpi/crop_resize_records.h"

namespace Vixo {

class VIXO_EXPORT CropKernel : public VixoKernel {
public:
    ~CropKernel() override;
    uint32_t BuildVixoArgs(const std::shared_ptr<VixoOpsDesc>& desc) override;
    uint32_t BuildCmdlistBySqeInfo(VixoSqeInfoInter& sqeInfo) override;

    uint32_t GetCropConfig(const std::shared_ptr<VixoOpsDesc>& desc);

private:
    zu_imc_crop_resize_paste_region cropResizeRegion_{};
    zu_imc_pic_info srcPicInfo_{};
    uint32_t regionNum_ = 1;
};

}  // namespace Vixo

#endif
