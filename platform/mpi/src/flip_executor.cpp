#include "qvl_vixo_mpi/flip_executor.h"

#include <string>

namespace Vixo {
namespace Imc {

const char* FlipExecutor::Name() const
{
    return "FlipExecutor";
}

bool FlipExecutor::CheckUserPara() const
{
    return ScriptedCheck("CheckUserPara");
}

bool FlipExecutor::SetUserPara(zu_flip_mode mode, PipelinePos inPos, PipelinePos outPos)
{
    RecordSetting("SetUserPara", "mode=" + std::to_string(mode) + " in=" + std::to_string(inPos) +
                                     " out=" + std::to_string(outPos));
    return ScriptedCheck("SetUserPara");
}

}  // namespace Imc
}  // namespace Vixo
