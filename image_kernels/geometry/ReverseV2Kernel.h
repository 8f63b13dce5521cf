#ifndef VIXO_GEOMETRY_REVERSE_V2_KERNEL_H
#define VIXO_GEOMETRY_REVERSE_V2_KERNEL_H

// "ReverseV2": mirrors the source along its height or width axis, the axis being the first int32 of
// input 1, read by the layout (NHWC or NCHW, rank 3 or 4) of input 0.

#include "framework/VixoKernel.h"
#include "kort/kernel_context.h"
#include "qvl_vixo_mpi/transform_types.h"

namespace Vixo {

class VIXO_EXPORT ReverseV2Kernel : public VixoKernel {
public:
    ~ReverseV2Kernel() override;
    uint32_t BuildVixoArgs(const std::shared_ptr<VixoOpsDesc>& desc) override;
    uint32_t BuildCmdlistBySqeInfo(VixoSqeInfoInter& sqeInfo) override;

    uint32_t GetReverseConfig(kort::VixoContext* ctx);
    // Sets the flip mode from the axis table; false, mode unchanged, for any other axis.
    bool ConfigFlipDirection(ko::Format format, kort::Shape shape, int32_t axis);

private:
    zu_imc_pic_info srcPicInfo_{};
    zu_imc_pic_info dstPicInfo_{};
    zu_flip_mode flipMode_ = 0;
};

}  // namespace Vixo

#endif
