#ifndef VIXO_COLOUR_BLUR_KERNEL_H
#define VIXO_COLOUR_BLUR_KERNEL_H

// "GaussianBlur": kernel size, sigmas and padding mode from node attributes 0 to 2.

#include "framework/VixoKernel.h"
#include "qvl_vixo_mpi/blur_executor.h"

namespace Vixo {

class VIXO_EXPORT BlurKernel : public VixoKernel {
public:
    ~BlurKernel() override;
    uint32_t BuildVixoArgs(const std::shared_ptr<VixoOpsDesc>& desc) override;
    uint32_t BuildCmdlistBySqeInfo(VixoSqeInfoInter& sqeInfo) override;

    uint32_t GetGaussianBlurConfig(const std::shared_ptr<VixoOpsDesc>& desc);

private:
    zu_gaussian_blur_param blurParam_{};
};

}  // namespace Vixo

#endif
