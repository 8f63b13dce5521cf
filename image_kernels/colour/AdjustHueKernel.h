#ifndef VIXO_COLOUR_ADJUST_HUE_KERNEL_H
#define VIXO_COLOUR_ADJUST_HUE_KERNEL_H

// "AdjustHue": hue shifted by the delta of input 1, through the HSV executor.

#include "framework/VixoKernel.h"
#include "qvl_vixo_mpi/hsv_executor.h"

namespace Vixo {

class VIXO_EXPORT AdjustHueKernel : public VixoKernel {
public:
    ~AdjustHueKernel() override;
    uint32_t BuildVixoArgs(const std::shared_ptr<VixoOpsDesc>& desc) override;
    uint32_t BuildCmdlistBySqeInfo(VixoSqeInfoInter& sqeInfo) override;

    uint32_t GetHueConfig(kort::VixoContext* context);

private:
    zu_imc_pic_info srcPicInfo_{};
    zu_imc_pic_info dstPicInfo_{};
    zu_hue_config hueConfig_{};
};

}  // namespace Vixo

#endif
