/*
 * Writes the channel count and the workspace address into the settings as text and returns 0; the
 * count is not checked and the workspace memory is not touched.
 */
#include "qvl_vixo_mpi/rgb_to_grayscale_executor.h"

#include <string>

#include "setting_text.h"

namespace Vixo {
namespace Imc {

const char* RgbToGrayscaleExecutor::Name() const
{
    return "RgbToGrayscaleExecutor";
}

int32_t RgbToGrayscaleExecutor::SetRgbToGrayscaleParams(int32_t outputChannels, void* workSpace)
{
    RecordSetting("SetRgbToGrayscaleParams", "channels=" + std::to_string(outputChannels) +
                                                 " workspace=" + mpi_standin::PointerText(workSpace));
    return 0;
}

}  // namespace Imc
}  // namespace Vixo
