#ifndef VIXO_GEOMETRY_WARP_PERSPECTIVE_KERNEL_H
#define VIXO_GEOMETRY_WARP_PERSPECTIVE_KERNEL_H

// "WarpPerspective": the media library turns the 3x3 matrix of input 1 (nine float64 values) into
// a remap table of 8 bytes per destination pixel in workspace block 0, on the request's stream;
// the task then remaps the source through that table. The only geometry kernel with a workspace.

#include "framework/VixoKernel.h"
#include "qvl_vixo_mpi/transform_types.h"

namespace Vixo {

class VIXO_EXPORT WarpPerspectiveKernel : public VixoKernel {
public:
    ~WarpPerspectiveKernel() override;
    uint32_t CalcWorkSpaceMemSize(const std::shared_ptr<VixoOpsDesc>& desc, size_t& size) override;
    uint32_t BuildVixoArgs(const std::shared_ptr<VixoOpsDesc>& desc) override;
    uint32_t BuildCmdlistBySqeInfo(VixoSqeInfoInter& sqeInfo) override;

    uint32_t GetTransformConfig(const std::shared_ptr<VixoOpsDesc>& desc);
    uint32_t GetRemapLut(const std::shared_ptr<VixoOpsDesc>& desc);

private:
    zu_imc_pic_info srcPicInfo_{};
    zu_imc_pic_info dstPicInfo_{};
    zu_transform_config transformConfig_{};
    zu_remap_lut remapLut_{};
};

}  // namespace Vixo

#endif
