/*
 * Holds the command-list step that callers of the warp-affine engine go through once their matrix
 * and settings are ready. Both pictures are checked first, then a local executor takes the matrix,
 * settings and any planar split, and CreateGeometryTasks turns it into tasks in sqeInfo. No state
 * is kept between calls.
 */
#include "geometry/WarpAffineTasks.h"

#include "geometry/GeometryKernelFrame.h"
#include "geometry/GeometryKeywords.h"

namespace Vixo {

void SetConstantBorder(zu_transform_config& config, float fill)
{
    // Only the border type and three values are written, so an interpolation already stored in
    // config survives this call.
    config.border_type = TRANSFORM_BORDER_CONSTANT;
    for (size_t i = 0; i < 3; ++i) {
        config.border_value[i] = static_cast<double>(fill);
    }
}

void SplitPlanarRgbSource(Imc::WarpAffineExecutor& executor, const zu_imc_pic_info& src)
{
    constexpr uint32_t kPlanarRgbAlternative = 1006;
    const uint32_t format = static_cast<uint32_t>(src.picture_format);
    if (format == PIXEL_FORMAT_RGB_888_PLANAR || format == kPlanarRgbAlternative) {
        executor.SplitRGBPlannerTo3Y8();
    }
}

uint32_t BuildWarpAffineTasks(const VixoKernel& kernel, Imc::ImcProcessor& processor,
                              const Imc::ImcParaChecker& checker, const zu_imc_pic_info& src,
                              const zu_imc_pic_info& dst, const zu_transform_matrix& matrix,
                              const zu_transform_config& config, VixoSqeInfoInter& sqeInfo)
{
    // The source is checked first, and a refusal there skips the destination check.
    if (!kernel.Check32kSrcPicParams(src) || !kernel.Check32kDstPicParams(dst)) {
        return VIXO_FAILED;
    }
    Imc::WarpAffineExecutor executor(src, dst, checker);
    executor.SetWarpAffineParams(matrix, config);
    SplitPlanarRgbSource(executor, src);
    return CreateGeometryTasks(processor, executor, sqeInfo, GeometryArgsLimit(ArgsLimitRule::FIXED, sqeInfo, false),
                               false);
}

}  // namespace Vixo
