/*
 * Records how a grey picture and an RGB picture are to be blended, as one text setting in the base
 * class, and leaves the verdict on the pictures to ScriptedCheck.
 */
#include "qvl_vixo_mpi/adjust_saturation_executor.h"

#include "setting_text.h"

namespace Vixo {
namespace Imc {

const char* AdjustSaturationExecutor::Name() const
{
    return "AdjustSaturationExecutor";
}

bool AdjustSaturationExecutor::CheckUserPic() const
{
    return ScriptedCheck("CheckUserPic");
}

int32_t AdjustSaturationExecutor::SetUserPara(const zu_imc_pic_info& grey, const zu_imc_pic_info& rgb,
                                              const zu_imc_blending_config& blending)
{
    RecordSetting("SetUserPara",
                  "grey={" + mpi_standin::PicText(grey) + "} rgb={" + mpi_standin::PicText(rgb) +
                      "} type=" + std::to_string(blending.blending_type) +
                      " left=" + std::to_string(blending.left_offset) + " top=" + std::to_string(blending.top_offset) +
                      " alpha=" + mpi_standin::FloatText(blending.alpha) + " beta=" + mpi_standin::FloatText(blending.beta) +
                      " gamma=" + mpi_standin::FloatText(blending.gamma));
    // Zero comes back for every input, because the setter compares none of the offsets or weights;
    // a refusal can only come from CheckUserPic.
    return 0;
}

}  // namespace Imc
}  // namespace Vixo
