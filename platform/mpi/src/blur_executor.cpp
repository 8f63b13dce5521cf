/*
 * Writes the Gaussian blur's parameters as one text setting in the base class and answers the
 * parameter check from ScriptedCheck, without computing a blur.
 */
#include "qvl_vixo_mpi/blur_executor.h"

#include "setting_text.h"

namespace Vixo {
namespace Imc {

const char* BlurExecutor::Name() const
{
    return "BlurExecutor";
}

// The parameter has no name because only the check's name reaches ScriptedCheck; kernel size and
// sigma cannot change the answer.
bool BlurExecutor::CheckGaussianParamForGraph(const zu_gaussian_blur_param&) const
{
    return ScriptedCheck("CheckGaussianParamForGraph");
}

int32_t BlurExecutor::SetGaussianParam(const zu_gaussian_blur_param& param)
{
    // The pictures are taken from the parameter record, not from GetSrcPic or GetDstPic.
    RecordSetting("SetGaussianParam",
                  "src={" + mpi_standin::PicText(param.src) + "} dst={" + mpi_standin::PicText(param.dst) +
                      "} kernel=" + std::to_string(param.kernel_width) + "x" + std::to_string(param.kernel_height) +
                      " sigma=" + mpi_standin::DoubleText(param.sigma_x) + "," + mpi_standin::DoubleText(param.sigma_y) +
                      " border=" + std::to_string(param.border_type) + " fill=" +
                      mpi_standin::DoubleText(param.fill_value[0]) + "," + mpi_standin::DoubleText(param.fill_value[1]) +
                      "," + mpi_standin::DoubleText(param.fill_value[2]));
    return 0;
}

}  // namespace Imc
}  // namespace Vixo
