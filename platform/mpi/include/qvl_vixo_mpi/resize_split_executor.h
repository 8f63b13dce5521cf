#ifndef QVL_VIXO_MPI_RESIZE_SPLIT_EXECUTOR_H
#define QVL_VIXO_MPI_RESIZE_SPLIT_EXECUTOR_H

// Resize into a destination too wide for one job: the builder splits it into strips.

#include <cstdint>

#include "qvl_vixo_mpi/imc_executor.h"

namespace Vixo {
namespace Imc {

class ResizeSplitExecutor : public OperatorExecutor {
public:
    ResizeSplitExecutor(const zu_imc_pic_info& src, const zu_imc_pic_info& dst, const ImcParaChecker& checker);
    ~ResizeSplitExecutor() override;
    const char* Name() const override;

    bool SetUserPara(uint32_t interpolation);
    // Whether the source can be cut into strips for this destination.
    bool CheckSplitSrcPicResolution() const;
};

}  // namespace Imc
}  // namespace Vixo

#endif
