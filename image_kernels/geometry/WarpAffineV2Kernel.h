#ifndef VIXO_GEOMETRY_WARP_AFFINE_V2_KERNEL_H
#define VIXO_GEOMETRY_WARP_AFFINE_V2_KERNEL_H

// "WarpAffineV2": warps the source with the 2x3 matrix of input 1 (six float32 values, row-major)
// on the warp-affine engine, with a constant border.

#include "framework/VixoKernel.h"
#include "qvl_vixo_mpi/transform_types.h"

namespace Vixo {

class VIXO_EXPORT WarpAffineV2Kernel : public VixoKernel {
public:
    ~WarpAffineV2Kernel() override;
    uint32_t BuildVixoArgs(const std::shared_ptr<VixoOpsDesc>& desc) override;
    uint32_t BuildCmdlistBySqeInfo(VixoSqeInfoInter& sqeInfo) override;

private:
    uint32_t GetWarpAffineV2Config(const std::shared_ptr<VixoOpsDesc>& desc);

    zu_imc_pic_info srcPicInfo_{};
    zu_imc_pic_info dstPicInfo_{};
    zu_transform_config transformConfig_{};
    zu_transform_matrix transformMatrix_{};
};

}  // namespace Vixo

#endif
