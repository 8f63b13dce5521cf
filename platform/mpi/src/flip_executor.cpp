/*
 * Forwards the flip's check and setter to AnswerGeometry as GeometryCall records, and counts each
 * executor's construction and destruction. Accepted parameters are also kept as a text setting.
 */
#include "qvl_vixo_mpi/flip_executor.h"

#include <string>
#include <utility>

#include "geometry_state.h"

namespace Vixo {
namespace Imc {

FlipExecutor::FlipExecutor(const zu_imc_pic_info& src, const zu_imc_pic_info& dst, const ImcParaChecker& checker)
    : OperatorExecutor(src, dst, checker)
{
    mpi_standin::CountExecutor(Name(), true);
}

FlipExecutor::~FlipExecutor()
{
    mpi_standin::CountExecutor(Name(), false);
}

const char* FlipExecutor::Name() const
{
    return "FlipExecutor";
}

bool FlipExecutor::CheckUserPara() const
{
    // The check goes through the geometry log rather than ScriptedCheck, so its answer is scripted
    // with ScriptGeometry.
    return mpi_standin::AnswerGeometry(mpi_standin::GeometryCallOf(*this, "CheckUserPara"), nullptr);
}

bool FlipExecutor::SetUserPara(zu_flip_mode mode, PipelinePos inPos, PipelinePos outPos)
{
    mpi_standin::GeometryCall call = mpi_standin::GeometryCallOf(*this, "SetUserPara");
    call.flipMode = mode;
    call.inPos = inPos;
    call.outPos = outPos;
    const bool accepted = mpi_standin::AnswerGeometry(std::move(call), nullptr);
    if (accepted) {
        // The positions convert to plain integers, so mode 1 with both positions alone reads
        // "mode=1 in=0 out=0".
        RecordSetting("SetUserPara", "mode=" + std::to_string(mode) + " in=" + std::to_string(inPos) +
                                         " out=" + std::to_string(outPos));
    }
    return accepted;
}

}  // namespace Imc
}  // namespace Vixo
