/*
 * Records brightness, contrast and normalize parameters as text, and answers the format check from
 * the script and the capacity table together. The setters pass their numbers through DoubleText,
 * do not check ranges and return 0.
 */
#include "qvl_vixo_mpi/pix_aug_executor.h"

#include <algorithm>

#include "setting_text.h"

namespace Vixo {
namespace Imc {
namespace {

bool Listed(const std::vector<zu_pixel_format>& formats, zu_pixel_format format)
{
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}

}  // namespace

const char* PixAugExecutor::Name() const
{
    return "PixAugExecutor";
}

bool PixAugExecutor::CheckCommonPara() const
{
    return ScriptedCheck("CheckCommonPara");
}

bool PixAugExecutor::CheckSupportedPicFmtForGraph(zu_pixel_format srcFormat, zu_pixel_format dstFormat) const
{
    const ImcCapacity& capacity = GetChecker().GetCapacity();
    // Asked before the lists are searched, so the check is recorded even when the capacity refuses
    // the formats. A scripted true cannot override the lists, and a scripted false ends the test
    // before they are searched.
    const bool scripted = ScriptedCheck("CheckSupportedPicFmtForGraph");
    return scripted && Listed(capacity.GetInputFormats(), srcFormat) && Listed(capacity.GetOutputFormats(), dstFormat);
}

int32_t PixAugExecutor::SetBrightnessParam(const zu_brightness_config& config)
{
    RecordSetting("SetBrightnessParam", "multiplier=" + mpi_standin::DoubleText(config.multiplier) +
                                            " addend=" + mpi_standin::DoubleText(config.addend));
    return 0;
}

int32_t PixAugExecutor::SetContrastParam(const zu_contrast_config& config)
{
    // The first three means are written, separated by commas.
    RecordSetting("SetContrastParam", "factor=" + mpi_standin::DoubleText(config.factor) +
                                          " mean=" + mpi_standin::DoubleText(config.mean[0]) + "," +
                                          mpi_standin::DoubleText(config.mean[1]) + "," +
                                          mpi_standin::DoubleText(config.mean[2]));
    return 0;
}

int32_t PixAugExecutor::SetNormalizeParam(const zu_normalize_config& config)
{
    std::string means;
    std::string divisors;
    for (size_t c = 0; c < 4; ++c) {
        // The comma goes before every channel but the first, so means 1, 2, 3 and 4 become
        // "1,2,3,4".
        means += (c == 0 ? "" : ",") + mpi_standin::DoubleText(config.mean[c]);
        divisors += (c == 0 ? "" : ",") + mpi_standin::DoubleText(config.divisor[c]);
    }
    RecordSetting("SetNormalizeParam", "mean=" + means + " divisor=" + divisors);
    return 0;
}

}  // namespace Imc
}  // namespace Vixo
