/*
 * Holds what an executor was built with and the settings its setters append, and answers checks
 * from the shared script. Derived executors add name and value pairs with RecordSetting, and a
 * descriptor build reads them back through GetSettings. ScriptedCheck takes the state's mutex only
 * when calls are recorded or something is scripted.
 */
#include "qvl_vixo_mpi/imc_executor.h"

#include "geometry_state.h"
#include "mpi_state.h"

namespace Vixo {
namespace Imc {

// Only the checker's address is kept, so the checker must outlive the executor.
OperatorExecutor::OperatorExecutor(const zu_imc_pic_info& src, const zu_imc_pic_info& dst,
                                   const ImcParaChecker& checker)
    : src_(src), dst_(dst), checker_(&checker)
{
}

OperatorExecutor::~OperatorExecutor() = default;

const char* OperatorExecutor::Name() const
{
    return "OperatorExecutor";
}

const zu_imc_pic_info& OperatorExecutor::GetSrcPic() const
{
    return src_;
}

const zu_imc_pic_info& OperatorExecutor::GetDstPic() const
{
    return dst_;
}

const ImcParaChecker& OperatorExecutor::GetChecker() const
{
    return *checker_;
}

const std::vector<std::pair<std::string, std::string>>& OperatorExecutor::GetSettings() const
{
    return settings_;
}

int32_t OperatorExecutor::SetBlkDimNum()
{
    RecordSetting("SetBlkDimNum", "");
    // The answer is dropped, so a script cannot change the 0 returned below.
    mpi_standin::AnswerGeometry(mpi_standin::GeometryCallOf(*this, "SetBlkDimNum"), nullptr);
    return 0;
}

void OperatorExecutor::RecordSetting(const std::string& setter, const std::string& values)
{
    settings_.emplace_back(setter, values);
}

bool OperatorExecutor::ScriptedCheck(const std::string& check) const
{
    mpi_standin::State& s = mpi_standin::GetState();
    if (!mpi_standin::Observed(s)) {
        return true;
    }
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.checks.find(check);
    // A check without a scripted answer passes, so scripting one check leaves the others true.
    bool answer = it == s.checks.end() ? true : it->second;
    mpi_standin::Call call{};
    call.kind = mpi_standin::CallKind::Check;
    call.executor = Name();
    call.name = check;
    call.result = answer ? 1U : 0U;
    // These copies are worth making only while recording, as KeepCall otherwise drops the call.
    if (s.recording.load(std::memory_order_relaxed)) {
        call.settings = settings_;
        call.src = src_;
        call.dst = dst_;
        call.checker = checker_;
    }
    mpi_standin::KeepCall(s, std::move(call));
    return answer;
}

}  // namespace Imc
}  // namespace Vixo
