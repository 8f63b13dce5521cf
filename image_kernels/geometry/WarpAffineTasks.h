#ifndef VIXO_GEOMETRY_WARP_AFFINE_TASKS_H
#define VIXO_GEOMETRY_WARP_AFFINE_TASKS_H

// The command-list step of the warp-affine engine that Rotate and WarpAffineV2 share: the 32k picture
// checks, the executor with the matrix and settings, the planar split, and the fixed argument limit.

#include <cstdint>

#include "framework/VixoKernel.h"
#include "qvl_vixo_mpi/transform_types.h"
#include "qvl_vixo_mpi/warp_affine_executor.h"

namespace Vixo {

// The constant border fills the three colour values; the fourth stays 0.
void SetConstantBorder(zu_transform_config& config, float fill);

// Planar RGB sources go to the warp engine as three single-channel planes.
void SplitPlanarRgbSource(Imc::WarpAffineExecutor& executor, const zu_imc_pic_info& src);

// 0xFFFFFFFF when a 32k check refuses a picture (the check reports); else the builder's result.
uint32_t BuildWarpAffineTasks(const VixoKernel& kernel, Imc::ImcProcessor& processor,
                              const Imc::ImcParaChecker& checker, const zu_imc_pic_info& src,
                              const zu_imc_pic_info& dst, const zu_transform_matrix& matrix,
                              const zu_transform_config& config, VixoSqeInfoInter& sqeInfo);

}  // namespace Vixo

#endif
