#ifndef QVL_VIXO_MPI_IMC_EXECUTOR_H
#define QVL_VIXO_MPI_IMC_EXECUTOR_H

// Base of the executors that describe one operation to the command-list builder. An executor lives
// within one call; each operation family derives its own with its checks and setters.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "qvl_vixo_mpi/imc_capacity.h"
#include "qvl_vixo_mpi/imc_types.h"

namespace Vixo {
namespace Imc {

class OperatorExecutor {
public:
    OperatorExecutor(const zu_imc_pic_info& src, const zu_imc_pic_info& dst, const ImcParaChecker& checker);
    virtual ~OperatorExecutor();

    // The executor class, as the stand-in records it.
    virtual const char* Name() const;

    const zu_imc_pic_info& GetSrcPic() const;
    const zu_imc_pic_info& GetDstPic() const;
    const ImcParaChecker& GetChecker() const;
    // Prepares the block layout of a crop or pad job; 0.
    int32_t SetBlkDimNum();

    // Settings made so far, in order: setter name and the values it was given, as text.
    const std::vector<std::pair<std::string, std::string>>& GetSettings() const;

protected:
    // Records a setter call.
    void RecordSetting(const std::string& setter, const std::string& values);
    // Records a check call and gives its scripted answer (true unless a test scripted otherwise).
    bool ScriptedCheck(const std::string& check) const;

private:
    zu_imc_pic_info src_;
    zu_imc_pic_info dst_;
    const ImcParaChecker* checker_;
    std::vector<std::pair<std::string, std::string>> settings_;
};

}  // namespace Imc
}  // namespace Vixo

#endif
