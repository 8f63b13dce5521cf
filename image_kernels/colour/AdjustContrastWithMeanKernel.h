#ifndef VIXO_COLOUR_ADJUST_CONTRAST_WITH_MEAN_KERNEL_H
#define VIXO_COLOUR_ADJUST_CONTRAST_WITH_MEAN_KERNEL_H

// "AdjustContrastWithMean": contrast by a factor (input 2) around a three-channel mean (input 1,
// float32, float16 or uint8 on the float scale).

#include "framework/VixoKernel.h"
#include "qvl_vixo_mpi/pix_aug_executor.h"

namespace Vixo {

class VIXO_EXPORT AdjustContrastWithMeanKernel : public VixoKernel {
public:
    ~AdjustContrastWithMeanKernel() override;
    uint32_t BuildVixoArgs(const std::shared_ptr<VixoOpsDesc>& desc) override;
    uint32_t BuildCmdlistBySqeInfo(VixoSqeInfoInter& sqeInfo) override;

    uint32_t GetAdjustContrastWithMeanConfig(kort::VixoContext* ctx);

private:
    zu_imc_pic_info srcPicInfo_{};
    zu_imc_pic_info dstPicInfo_{};
    zu_contrast_config contrastConfig_{};
};

}  // namespace Vixo

#endif
