#include "qvl_vixo_mpi/warp_affine_executor.h"

#include <atomic>
#include <cstring>
#include <string>

#include "mpi_standin/warp_control.h"
#include "setting_text.h"

namespace {

std::atomic<bool> g_lutFill{false};

std::string ConfigText(const zu_transform_config& config)
{
    return "interp=" + std::to_string(config.interpolation) + " border=" + std::to_string(config.border_type) +
           " values=" + mpi_standin::DoubleText(config.border_value[0]) + "," +
           mpi_standin::DoubleText(config.border_value[1]) + "," + mpi_standin::DoubleText(config.border_value[2]) +
           "," + mpi_standin::DoubleText(config.border_value[3]);
}

std::string LutText(const zu_remap_lut& lut)
{
    return "src=" + std::to_string(lut.src_width) + "x" + std::to_string(lut.src_height) +
           " dst=" + std::to_string(lut.dst_width) + "x" + std::to_string(lut.dst_height) +
           " lut=" + mpi_standin::PointerText(reinterpret_cast<const void*>(static_cast<uintptr_t>(lut.lut_address))) +
           " size=" + std::to_string(lut.lut_size) + " reserved=" + std::to_string(lut.reserved);
}

const zu_imc_pic_info kNoPicture{};

}  // namespace

namespace mpi_standin {

void SetLutFill(bool on)
{
    g_lutFill.store(on, std::memory_order_relaxed);
}

}  // namespace mpi_standin

namespace Vixo {
namespace Imc {

WarpAffineExecutor::WarpAffineExecutor(const ImcParaChecker& checker)
    : OperatorExecutor(kNoPicture, kNoPicture, checker)
{
}

const char* WarpAffineExecutor::Name() const
{
    return "WarpAffineExecutor";
}

bool WarpAffineExecutor::SetWarpAffineParams(const zu_transform_matrix& matrix, const zu_transform_config& config)
{
    std::string text = "reserved=" + std::to_string(matrix.reserved) + " matrix=";
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col) {
            text += mpi_standin::FloatText(matrix.matrix[row][col]);
            text += (col == 3) ? (row == 2 ? "" : ";") : ",";
        }
    }
    RecordSetting("SetWarpAffineParams", text + " " + ConfigText(config));
    return ScriptedCheck("SetWarpAffineParams");
}

bool WarpAffineExecutor::SetRemapPara(const zu_remap_lut& lut, const zu_transform_config& config)
{
    RecordSetting("SetRemapPara", LutText(lut) + " " + ConfigText(config));
    return ScriptedCheck("SetRemapPara");
}

bool WarpAffineExecutor::SplitRGBPlannerTo3Y8()
{
    RecordSetting("SplitRGBPlannerTo3Y8", "");
    return ScriptedCheck("SplitRGBPlannerTo3Y8");
}

bool WarpAffineExecutor::GetPerspectiveLutForExCpy(const std::vector<double>& coeffs, const zu_remap_lut& lut,
                                                   uint32_t interpolation, void* stream)
{
    std::string text = "coeffs=";
    for (size_t i = 0; i < coeffs.size(); ++i) {
        text += (i == 0 ? "" : ",") + mpi_standin::DoubleText(coeffs[i]);
    }
    RecordSetting("GetPerspectiveLutForExCpy", text + " " + LutText(lut) + " interp=" + std::to_string(interpolation) +
                                                   " stream=" + mpi_standin::PointerText(stream));
    bool built = ScriptedCheck("GetPerspectiveLutForExCpy");
    if (built && g_lutFill.load(std::memory_order_relaxed) && lut.lut_address != 0) {
        std::memset(reinterpret_cast<void*>(static_cast<uintptr_t>(lut.lut_address)), mpi_standin::kLutFillByte,
                    lut.lut_size);
    }
    return built;
}

}  // namespace Imc
}  // namespace Vixo
