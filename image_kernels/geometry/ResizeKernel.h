#ifndef VIXO_GEOMETRY_RESIZE_KERNEL_H
#define VIXO_GEOMETRY_RESIZE_KERNEL_H

// "Resize", "ResizeV2" (interpolation from a string attribute), "ResizeBilinearV2",
// "ResizeNearestNeighborV2" and "ResizeBicubic" (fixed by the op type): the source scaled to the
// destination's size. Destinations wider than 4096 pixels go through the split executor.

#include <string>

#include "framework/VixoKernel.h"

namespace Vixo {

class VIXO_EXPORT ResizeKernel : public VixoKernel {
public:
    ~ResizeKernel() override;
    uint32_t BuildVixoArgs(const std::shared_ptr<VixoOpsDesc>& desc) override;
    uint32_t BuildCmdlistBySqeInfo(VixoSqeInfoInter& sqeInfo) override;

    uint32_t GetInterpolationModeByAttr(const std::string& opType, const std::shared_ptr<VixoOpsDesc>& desc,
                                        uint32_t attrIdx);

private:
    zu_imc_pic_info srcPicInfo_{};
    zu_imc_pic_info dstPicInfo_{};
    uint32_t interpolation_ = 0;
};

}  // namespace Vixo

#endif
