#include "colour/ConvertColorKernel.h"

#include "colour/ColourKernelFrame.h"
#include "colour/ColourPictures.h"
#include "framework/VixoKernelRegistration.h"
#include "qvl_vixo_mpi/convert_color_executor.h"

namespace Vixo {

VIXO_REGIST_KERNEL(CONVERT_COLOR, "YUVToRGB", ConvertColorKernel);

ConvertColorKernel::~ConvertColorKernel() = default;

uint32_t ConvertColorKernel::BuildVixoArgs(const std::shared_ptr<VixoOpsDesc>& desc)
{
    VIXO_BUILD_SRC_DST_PICS(desc, src_, dst_);
    return 0;
}

uint32_t ConvertColorKernel::BuildCmdlistBySqeInfo(VixoSqeInfoInter& sqeInfo)
{
    VIXO_REQUIRE_PROCESSOR(imcProcessor_);
    Imc::ConvertColorExecutor executor(src_, dst_, *checker_);
    // No matrix of ours: the library converts between the two pictures' formats itself. The
    // executor's check looks at what was set, so it runs after the setter.
    executor.SetUserPara(false, dst_, nullptr);
    if (!executor.CheckUserPara()) {
        VIXO_REPORT_INNER_ERR("Check convert color para fail, please check.");
        return VIXO_FAILED;
    }
    return CreateTaskDescriptors(*imcProcessor_, executor, sqeInfo, CmdlistLimit(sqeInfo));
}

}  // namespace Vixo
