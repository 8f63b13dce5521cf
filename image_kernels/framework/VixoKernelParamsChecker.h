#ifndef VIXO_FRAMEWORK_VIXO_KERNEL_PARAMS_CHECKER_H
#define VIXO_FRAMEWORK_VIXO_KERNEL_PARAMS_CHECKER_H

// The picture limits this library enforces itself: supported source and destination formats, the
// YUV formats, and the width and height ranges of the normal and the wide (32k) path. Every check
// that fails writes one error record and one invalid-value report, so callers only pass it on.

#include <cstdint>

#include "framework/VixoExport.h"
#include "qvl_vixo_mpi/imc_types.h"

namespace Vixo {

class VIXO_EXPORT VixoKernelParamsChecker {
public:
    static VixoKernelParamsChecker& GetChecker();

    bool CheckResolutionLimit(uint32_t width, uint32_t height) const;
    bool Check32kResolutionLimit(uint32_t width, uint32_t height) const;
    bool CheckSupportedSrcFormat(zu_pixel_format format) const;
    bool CheckSupportedDstFormat(zu_pixel_format format) const;
    bool CheckSupportedYUVFormat(zu_pixel_format format) const;
    // Format first; the resolution only when the format is supported.
    bool CheckSrcPicParams(const zu_imc_pic_info& pic) const;
    bool Check32kSrcPicParams(const zu_imc_pic_info& pic) const;
    bool CheckDstPicParams(const zu_imc_pic_info& pic) const;
    bool Check32kDstPicParams(const zu_imc_pic_info& pic) const;

private:
    VixoKernelParamsChecker() = default;
};

}  // namespace Vixo

#endif
