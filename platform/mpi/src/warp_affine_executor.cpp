/*
 * Records affine, remap and plane split settings, and imitates the building of a perspective
 * lookup table. A method packs its inputs into a GeometryCall, hands it to AnswerGeometry and
 * returns the answer. The three setters add a text setting only when that answer is true, so a
 * refused call leaves the settings as they were. GetPerspectiveLutForExCpy adds no setting and may
 * fill the table's memory instead.
 */
#include "qvl_vixo_mpi/warp_affine_executor.h"

#include <cstring>
#include <string>
#include <utility>

#include "geometry_state.h"
#include "setting_text.h"

namespace {

// Empty braces zero the members, giving a picture with no address and no size.
const zu_imc_pic_info kNoPicture{};

std::string ConfigText(const zu_transform_config& config)
{
    return "interpolation=" + std::to_string(config.interpolation) + " border=" +
           std::to_string(config.border_type) + " values=" + mpi_standin::DoubleText(config.border_value[0]) + "," +
           mpi_standin::DoubleText(config.border_value[1]) + "," + mpi_standin::DoubleText(config.border_value[2]) +
           "," + mpi_standin::DoubleText(config.border_value[3]);
}

std::string LutText(const zu_remap_lut& lut)
{
    // The table address is held as an integer and is cast to a pointer only to be printed in hex;
    // the table is not read.
    return "src=" + std::to_string(lut.src_width) + "x" + std::to_string(lut.src_height) +
           " dst=" + std::to_string(lut.dst_width) + "x" + std::to_string(lut.dst_height) + " lut=" +
           mpi_standin::PointerText(reinterpret_cast<const void*>(static_cast<uintptr_t>(lut.lut_address))) +
           " size=" + std::to_string(lut.lut_size);
}

}  // namespace

namespace Vixo {
namespace Imc {

WarpAffineExecutor::WarpAffineExecutor(const zu_imc_pic_info& src, const zu_imc_pic_info& dst,
                                       const ImcParaChecker& checker)
    : OperatorExecutor(src, dst, checker)
{
    mpi_standin::CountExecutor(Name(), true);
}

// Delegating to the other constructor counts the object once, which matches the single count in
// the destructor.
WarpAffineExecutor::WarpAffineExecutor(const ImcParaChecker& checker) : WarpAffineExecutor(kNoPicture, kNoPicture, checker)
{
}

WarpAffineExecutor::~WarpAffineExecutor()
{
    mpi_standin::CountExecutor(Name(), false);
}

const char* WarpAffineExecutor::Name() const
{
    return "WarpAffineExecutor";
}

bool WarpAffineExecutor::SetWarpAffineParams(const zu_transform_matrix& matrix, const zu_transform_config& config)
{
    mpi_standin::GeometryCall call = mpi_standin::GeometryCallOf(*this, "SetWarpAffineParams");
    call.matrix = matrix;
    call.config = config;
    // The call is moved away here, so the setting below is built from the parameters and not from
    // call.
    const bool accepted = mpi_standin::AnswerGeometry(std::move(call), nullptr);
    if (accepted) {
        std::string text = "matrix=";
        for (int row = 0; row < 2; ++row) {
            for (int col = 0; col < 3; ++col) {
                // Commas separate columns and a semicolon separates the two rows, so an identity
                // matrix is written as "1,0,0;0,1,0".
                text += mpi_standin::FloatText(matrix.matrix[row][col]) + (col < 2 ? "," : row == 0 ? ";" : "");
            }
        }
        RecordSetting("SetWarpAffineParams", text + " " + ConfigText(config));
    }
    return accepted;
}

bool WarpAffineExecutor::SetRemapPara(const zu_remap_lut& lut, const zu_transform_config& config)
{
    mpi_standin::GeometryCall call = mpi_standin::GeometryCallOf(*this, "SetRemapPara");
    call.lut = lut;
    call.config = config;
    const bool accepted = mpi_standin::AnswerGeometry(std::move(call), nullptr);
    if (accepted) {
        // Both parts are kept in one setting, the table's description first and the interpolation
        // and border values after it.
        RecordSetting("SetRemapPara", LutText(lut) + " " + ConfigText(config));
    }
    return accepted;
}

bool WarpAffineExecutor::SplitRGBPlannerTo3Y8()
{
    const bool accepted = mpi_standin::AnswerGeometry(mpi_standin::GeometryCallOf(*this, "SplitRGBPlannerTo3Y8"), nullptr);
    if (accepted) {
        // The value is empty but the entry still counts: the argument list shows it as
        // "SplitRGBPlannerTo3Y8=".
        RecordSetting("SplitRGBPlannerTo3Y8", "");
    }
    return accepted;
}

bool WarpAffineExecutor::GetPerspectiveLutForExCpy(const std::vector<double>& coeffs, const zu_remap_lut& lut,
                                                   uint32_t interpolation, void* stream)
{
    mpi_standin::GeometryCall call = mpi_standin::GeometryCallOf(*this, "GetPerspectiveLutForExCpy");
    call.coeffs = coeffs;
    call.lut = lut;
    call.interpolation = interpolation;
    call.stream = stream;
    const bool built = mpi_standin::AnswerGeometry(std::move(call), nullptr);
    // A refused build, a switched-off fill or a zero address leaves the memory alone. The fill
    // runs on the calling thread and not on the stream, so lut_address must be writable from the
    // host for lut_size bytes whenever filling is on.
    if (built && mpi_standin::LutFillOn() && lut.lut_address != 0) {
        std::memset(reinterpret_cast<void*>(static_cast<uintptr_t>(lut.lut_address)), mpi_standin::kLutFillByte,
                    lut.lut_size);
    }
    return built;
}

}  // namespace Imc
}  // namespace Vixo
