/*
 * Lets the geometry script decide whether a resize parameter or source size is accepted, without
 * working anything out from the pictures. SetUserPara adds its setting only after a true answer,
 * so the settings list accepted values only.
 */
#include "qvl_vixo_mpi/resize_split_executor.h"

#include <string>

#include "geometry_state.h"

namespace Vixo {
namespace Imc {

ResizeSplitExecutor::ResizeSplitExecutor(const zu_imc_pic_info& src, const zu_imc_pic_info& dst,
                                         const ImcParaChecker& checker)
    : OperatorExecutor(src, dst, checker)
{
    // During construction and destruction Name() resolves to this class even for a derived object,
    // so both counts go under the same name.
    mpi_standin::CountExecutor(Name(), true);
}

ResizeSplitExecutor::~ResizeSplitExecutor()
{
    mpi_standin::CountExecutor(Name(), false);
}

const char* ResizeSplitExecutor::Name() const
{
    return "ResizeSplitExecutor";
}

bool ResizeSplitExecutor::SetUserPara(uint32_t interpolation)
{
    mpi_standin::GeometryCall call = mpi_standin::GeometryCallOf(*this, "SetUserPara");
    call.interpolation = interpolation;
    const bool accepted = mpi_standin::AnswerGeometry(std::move(call), nullptr);
    if (accepted) {
        RecordSetting("SetUserPara", "interpolation=" + std::to_string(interpolation));
    }
    return accepted;
}

bool ResizeSplitExecutor::CheckSplitSrcPicResolution() const
{
    return mpi_standin::AnswerGeometry(mpi_standin::GeometryCallOf(*this, "CheckSplitSrcPicResolution"), nullptr);
}

}  // namespace Imc
}  // namespace Vixo
