#ifndef QVL_VIXO_MPI_FLIP_EXECUTOR_H
#define QVL_VIXO_MPI_FLIP_EXECUTOR_H

// Mirroring of one picture along its height or width axis.

#include <cstdint>

#include "qvl_vixo_mpi/imc_executor.h"
#include "qvl_vixo_mpi/transform_types.h"

namespace Vixo {
namespace Imc {

// Where in a pipeline of operations this one stands; 0 is a lone operation.
enum PipelinePos : uint32_t {
    PIPELINE_POS_ALONE = 0,
};

class FlipExecutor : public OperatorExecutor {
public:
    FlipExecutor(const zu_imc_pic_info& src, const zu_imc_pic_info& dst, const ImcParaChecker& checker);
    ~FlipExecutor() override;
    const char* Name() const override;

    // Whether the pictures can be flipped.
    bool CheckUserPara() const;
    bool SetUserPara(zu_flip_mode mode, PipelinePos inPos, PipelinePos outPos);
};

}  // namespace Imc
}  // namespace Vixo

#endif
