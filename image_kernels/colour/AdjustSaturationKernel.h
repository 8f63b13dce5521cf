#ifndef VIXO_COLOUR_ADJUST_SATURATION_KERNEL_H
#define VIXO_COLOUR_ADJUST_SATURATION_KERNEL_H

// "AdjustSaturation": saturation scaled by the factor of input 1, through the HSV executor.

#include "framework/VixoKernel.h"
#include "qvl_vixo_mpi/hsv_executor.h"

namespace Vixo {

class VIXO_EXPORT AdjustSaturationKernel : public VixoKernel {
public:
    ~AdjustSaturationKernel() override;
    uint32_t BuildVixoArgs(const std::shared_ptr<VixoOpsDesc>& desc) override;
    uint32_t BuildCmdlistBySqeInfo(VixoSqeInfoInter& sqeInfo) override;

    uint32_t GetSaturationConfig(kort::VixoContext* context);

private:
    zu_imc_pic_info srcPicInfo_{};
    zu_imc_pic_info dstPicInfo_{};
    zu_saturation_config saturationConfig_{};
};

}  // namespace Vixo

#endif
