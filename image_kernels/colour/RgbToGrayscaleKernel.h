#ifndef VIXO_COLOUR_RGB_TO_GRAYSCALE_KERNEL_H
#define VIXO_COLOUR_RGB_TO_GRAYSCALE_KERNEL_H

// "RgbToGrayscale": the grey version of an RGB picture with one or three output channels (integer
// attribute 1). Three channels use workspace block 0, sized as the source picture.

#include "framework/VixoKernel.h"
#include "qvl_vixo_mpi/rgb_to_grayscale_executor.h"

namespace Vixo {

class VIXO_EXPORT RgbToGrayscaleKernel : public VixoKernel {
public:
    ~RgbToGrayscaleKernel() override;
    uint32_t BuildVixoArgs(const std::shared_ptr<VixoOpsDesc>& desc) override;
    uint32_t CalcWorkSpaceMemSize(const std::shared_ptr<VixoOpsDesc>& desc, size_t& size) override;
    uint32_t BuildCmdlistBySqeInfo(VixoSqeInfoInter& sqeInfo) override;

    uint32_t GetOutputChannelNum(const std::shared_ptr<VixoOpsDesc>& desc, int64_t& outputChannelNum) const;
    // The destination, described as RGB like every output, becomes its one-channel picture.
    void UpdateSingleChannePicInfo();
    // The single-channel picture of the same width and height as an RGB picture.
    static zu_imc_pic_info SingleChannelPic(const zu_imc_pic_info& rgb);

private:
    uint32_t GetWorkSpaceSize(const std::shared_ptr<VixoOpsDesc>& desc, size_t& size) const;
    uint32_t CheckWorkSpaceFits(const std::shared_ptr<VixoOpsDesc>& desc) const;

    int64_t outputChannelNum_ = 1;
    void* workSpaceAddr_ = nullptr;
    zu_imc_pic_info srcPicInfo_{};
    zu_imc_pic_info dstPicInfo_{};
};

}  // namespace Vixo

#endif
