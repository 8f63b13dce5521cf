/*
 * Turns the hue and saturation setters into text settings on the base executor, returning 0 for
 * whatever value comes in, and leaves the graph check to the scripted answer filed under its
 * method name.
 */
#include "qvl_vixo_mpi/hsv_executor.h"

#include "setting_text.h"

namespace Vixo {
namespace Imc {

const char* HsvExecutor::Name() const
{
    return "HsvExecutor";
}

bool HsvExecutor::CheckUserPicForGraph() const
{
    return ScriptedCheck("CheckUserPicForGraph");
}

int32_t HsvExecutor::SetHuePara(const zu_hue_config& config)
{
    RecordSetting("SetHuePara", "delta=" + mpi_standin::DoubleText(config.delta));
    return 0;
}

int32_t HsvExecutor::SetSatPara(const zu_saturation_config& config)
{
    RecordSetting("SetSatPara", "factor=" + mpi_standin::DoubleText(config.factor));
    return 0;
}

}  // namespace Imc
}  // namespace Vixo
