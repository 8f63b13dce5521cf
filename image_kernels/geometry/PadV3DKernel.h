#ifndef VIXO_GEOMETRY_PAD_V3D_KERNEL_H
#define VIXO_GEOMETRY_PAD_V3D_KERNEL_H

// "PadV3D": a border around the source picture. Widths from the height and width rows of the
// paddings attribute (which rows depends on the source's layout and input 0's rank), the mode
// keyword through the make-border map, and one fill value.

#include <cstdint>
#include <vector>

#include "framework/VixoKernel.h"
#include "qvl_vixo_mpi/crop_resize_records.h"

namespace Vixo {

class VIXO_EXPORT PadV3DKernel : public VixoKernel {
public:
    ~PadV3DKernel() override;
    uint32_t BuildVixoArgs(const std::shared_ptr<VixoOpsDesc>& desc) override;
    uint32_t BuildCmdlistBySqeInfo(VixoSqeInfoInter& sqeInfo) override;

    uint32_t GetPadV3DConfig(const std::shared_ptr<VixoOpsDesc>& desc);
    uint32_t GetPadV3DBorderInfo(const std::vector<std::vector<int64_t>>& paddings, uint32_t dimNum);

private:
    zu_imc_make_border_info borderInfo_{};
    zu_imc_pic_info srcPicInfo_{};
    zu_imc_pic_info dstPicInfo_{};
};

}  // namespace Vixo

#endif
