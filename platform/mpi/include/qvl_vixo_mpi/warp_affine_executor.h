#ifndef QVL_VIXO_MPI_WARP_AFFINE_EXECUTOR_H
#define QVL_VIXO_MPI_WARP_AFFINE_EXECUTOR_H

// Affine warps, remaps through a table, and the builder of perspective remap tables.

#include <cstdint>
#include <vector>

#include "qvl_vixo_mpi/imc_executor.h"
#include "qvl_vixo_mpi/transform_types.h"

namespace Vixo {
namespace Imc {

class WarpAffineExecutor : public OperatorExecutor {
public:
    WarpAffineExecutor(const zu_imc_pic_info& src, const zu_imc_pic_info& dst, const ImcParaChecker& checker);
    // Only for building remap tables: no pictures.
    explicit WarpAffineExecutor(const ImcParaChecker& checker);
    ~WarpAffineExecutor() override;
    const char* Name() const override;

    bool SetWarpAffineParams(const zu_transform_matrix& matrix, const zu_transform_config& config);
    bool SetRemapPara(const zu_remap_lut& lut, const zu_transform_config& config);
    // Planar RGB sources are processed as three single-channel planes.
    bool SplitRGBPlannerTo3Y8();

    // Produces the remap table of the nine perspective coefficients at the table's device address,
    // queued on `stream`. True when the table was built.
    bool GetPerspectiveLutForExCpy(const std::vector<double>& coeffs, const zu_remap_lut& lut,
                                   uint32_t interpolation, void* stream);
};

}  // namespace Imc
}  // namespace Vixo

#endif
