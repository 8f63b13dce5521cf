/*
 * Runs a normalisation from checked pictures to task descriptors; a refused check returns before
 * the request's areas are touched.
 */
#include "colour/NormalizeCmdlist.h"

#include "colour/ColourKernelFrame.h"

namespace Vixo {

uint32_t BuildNormalizeCmdlist(Imc::ImcProcessor& processor, const NormalizePictures& pictures,
                               const zu_normalize_config& config, VixoSqeInfoInter& sqeInfo, const char* checkFailText)
{
    Imc::PixAugExecutor executor(pictures.src, pictures.dst, pictures.checker);
    if (!executor.CheckCommonPara()) {
        // Passed as an argument, not as the format, so a percent sign in the text is printed as it
        // stands.
        VIXO_REPORT_INNER_ERR("%s", checkFailText);
        return VIXO_FAILED;
    }
    executor.SetNormalizeParam(config);
    return CreateTaskDescriptors(processor, executor, sqeInfo, CmdlistLimit(sqeInfo));
}

}  // namespace Vixo
