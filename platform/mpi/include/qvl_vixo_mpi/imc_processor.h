#ifndef QVL_VIXO_MPI_IMC_PROCESSOR_H
#define QVL_VIXO_MPI_IMC_PROCESSOR_H

#include <cstdint>
#include <memory>

#include "qvl_vixo_mpi/imc_executor.h"

namespace Vixo {
namespace Imc {

// The process-wide command-list builder.
class ImcProcessor {
public:
    // Empty when the library cannot give its processor.
    static std::shared_ptr<ImcProcessor> Instance();

    // Writes the executor's task descriptors at `sqe` and their argument list at `args` (at most
    // `argsLimit` bytes). 0 on success.
    uint32_t CreateTlvListForOpKernel(OperatorExecutor& exec, uint32_t* sqe, void* args, uint32_t argsLimit,
                                      bool split);
};

}  // namespace Imc
}  // namespace Vixo

#endif
