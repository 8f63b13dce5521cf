#ifndef VIXO_COLOUR_ADJUST_BRIGHTNESS_KERNEL_H
#define VIXO_COLOUR_ADJUST_BRIGHTNESS_KERNEL_H

// "AdjustBrightness" (shift by a delta) and "AdjustBrightnessV2" (scale by a factor): one
// pixel-augment brightness record {multiplier, addend} from kernel input 1.

#include "framework/VixoKernel.h"
#include "qvl_vixo_mpi/pix_aug_executor.h"

namespace Vixo {

class VIXO_EXPORT AdjustBrightnessKernel : public VixoKernel {
public:
    ~AdjustBrightnessKernel() override;
    uint32_t BuildVixoArgs(const std::shared_ptr<VixoOpsDesc>& desc) override;
    uint32_t BuildCmdlistBySqeInfo(VixoSqeInfoInter& sqeInfo) override;

    // {1.0, delta}
    uint32_t GetAdjustBrightnessCfg(kort::VixoContext* ctx);
    // {factor, 0.0}
    uint32_t GetAdjustBrightnessV2Cfg(kort::VixoContext* ctx);

private:
    zu_imc_pic_info srcPicInfo_{};
    zu_imc_pic_info dstPicInfo_{};
    zu_brightness_config brightnessConfig_{};
};

}  // namespace Vixo

#endif
