#ifndef VIXO_COLOUR_IMG_TO_TENSOR_KERNEL_H
#define VIXO_COLOUR_IMG_TO_TENSOR_KERNEL_H

// "ImgToTensor": the normalisation with fixed values, 0..255 pixels to 0..1 on three channels.

#include "framework/VixoKernel.h"
#include "qvl_vixo_mpi/pix_aug_executor.h"

namespace Vixo {

class VIXO_EXPORT ImgToTensorKernel : public VixoKernel {
public:
    ~ImgToTensorKernel() override;
    uint32_t BuildVixoArgs(const std::shared_ptr<VixoOpsDesc>& desc) override;
    uint32_t BuildCmdlistBySqeInfo(VixoSqeInfoInter& sqeInfo) override;

    void GetNormalizeConfig();

private:
    zu_imc_pic_info srcPicInfo_{};
    zu_imc_pic_info dstPicInfo_{};
    zu_normalize_config normalizeConfig_{};
};

}  // namespace Vixo

#endif
