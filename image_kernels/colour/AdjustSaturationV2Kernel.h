#ifndef VIXO_COLOUR_ADJUST_SATURATION_V2_KERNEL_H
#define VIXO_COLOUR_ADJUST_SATURATION_V2_KERNEL_H

// "AdjustSaturationV2": the picture blended with its grey version (alpha from input 1, beta
// 1 - alpha) through two work pictures in the node's two workspace blocks.

#include "framework/VixoKernel.h"
#include "qvl_vixo_mpi/adjust_saturation_executor.h"

namespace Vixo {

class VIXO_EXPORT AdjustSaturationV2Kernel : public VixoKernel {
public:
    ~AdjustSaturationV2Kernel() override;
    uint32_t BuildVixoArgs(const std::shared_ptr<VixoOpsDesc>& desc) override;
    // Each of the two blocks holds the source picture (shape from attribute 0).
    uint32_t CalcWorkSpaceMemSize(const std::shared_ptr<VixoOpsDesc>& desc, size_t& size) override;
    uint32_t BuildCmdlistBySqeInfo(VixoSqeInfoInter& sqeInfo) override;

    uint32_t GetBlendingConfig(kort::VixoContext* ctx);
    uint32_t GetSingleChnGrayPicInfo(const std::shared_ptr<VixoOpsDesc>& desc);

private:
    struct SaturationPics {
        zu_imc_pic_info src;
        zu_imc_pic_info dst;
    };

    uint32_t GetWorkSpaceBlockSize(const std::shared_ptr<VixoOpsDesc>& desc, size_t& size) const;
    uint32_t CheckWorkPicsFit(const std::shared_ptr<VixoOpsDesc>& desc) const;

    SaturationPics saturationParam_{};
    zu_imc_blending_config blendConfigParam_{};
    zu_imc_pic_info singleChnGrayPic_{};
    zu_imc_pic_info rgbWorkPic_{};
};

}  // namespace Vixo

#endif
