#ifndef VIXO_COLOUR_NORMALIZE_V2_KERNEL_H
#define VIXO_COLOUR_NORMALIZE_V2_KERNEL_H

// "NormalizeV2": per-channel (in - mean) / variance, means from input 1 and variances (used as the
// divisors as given) from input 2, three channels each.

#include "framework/VixoKernel.h"
#include "qvl_vixo_mpi/pix_aug_executor.h"

namespace Vixo {

class VIXO_EXPORT NormalizeV2Kernel : public VixoKernel {
public:
    ~NormalizeV2Kernel() override;
    uint32_t BuildVixoArgs(const std::shared_ptr<VixoOpsDesc>& desc) override;
    uint32_t BuildCmdlistBySqeInfo(VixoSqeInfoInter& sqeInfo) override;

    uint32_t GetNormalizeConfig(kort::VixoContext* context);

private:
    zu_imc_pic_info srcPicInfo_{};
    zu_imc_pic_info dstPicInfo_{};
    zu_normalize_config normalizeConfig_{};
};

}  // namespace Vixo

#endif
