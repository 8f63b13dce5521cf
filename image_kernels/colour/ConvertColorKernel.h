#ifndef VIXO_COLOUR_CONVERT_COLOR_KERNEL_H
#define VIXO_COLOUR_CONVERT_COLOR_KERNEL_H

// "YUVToRGB": the image unit converts the input picture into the output picture's pixel format
// with the media library's own conversion. Only the two pictures are read, so the kernel runs over
// the runtime's descriptor and the static one alike; every format and size check is the executor's.

#include <memory>

#include "framework/VixoExport.h"
#include "framework/VixoKernel.h"

namespace Vixo {

// True once "YUVToRGB" is registered, at load.
VIXO_EXPORT extern bool g_CONVERT_COLOR_Kernel_Reg;

class VIXO_EXPORT ConvertColorKernel : public VixoKernel {
public:
    ~ConvertColorKernel() override;
    uint32_t BuildVixoArgs(const std::shared_ptr<VixoOpsDesc>& desc) override;
    uint32_t BuildCmdlistBySqeInfo(VixoSqeInfoInter& sqeInfo) override;

private:
    zu_imc_pic_info src_{};
    zu_imc_pic_info dst_{};
};

}  // namespace Vixo

#endif
