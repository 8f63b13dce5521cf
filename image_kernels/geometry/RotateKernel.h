#ifndef VIXO_GEOMETRY_ROTATE_KERNEL_H
#define VIXO_GEOMETRY_ROTATE_KERNEL_H

// "Rotate": turns the source by an angle about a centre on the warp-affine engine, placing the
// result in the output picture it is given (optionally re-centred for an enlarged output).

#include "framework/VixoKernel.h"
#include "kort/kernel_context.h"
#include "qvl_vixo_mpi/transform_types.h"

namespace Vixo {

class VIXO_EXPORT RotateKernel : public VixoKernel {
public:
    ~RotateKernel() override;
    uint32_t BuildVixoArgs(const std::shared_ptr<VixoOpsDesc>& desc) override;
    uint32_t BuildCmdlistBySqeInfo(VixoSqeInfoInter& sqeInfo) override;

private:
    uint32_t GetRotateConfig(const std::shared_ptr<VixoOpsDesc>& desc);
    uint32_t GetRotateInterpolationAndPaddingMode(const kort::VixoContext* ctx);
    void GetRotateMatrix(float angle, bool expand, zu_transform_matrix& matrix);
    void UpdateCenterPoint(float width, float height, float angle, bool& expand);

    zu_imc_pic_info srcPicInfo_{};
    zu_imc_pic_info dstPicInfo_{};
    zu_transform_config transformConfig_{};
    zu_transform_matrix transformMatrix_{};
    float centerX_ = 0.0F;
    float centerY_ = 0.0F;
    bool centerSpecified_ = false;
};

}  // namespace Vixo

#endif
