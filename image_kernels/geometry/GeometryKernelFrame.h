#ifndef VIXO_GEOMETRY_GEOMETRY_KERNEL_FRAME_H
#define VIXO_GEOMETRY_GEOMETRY_KERNEL_FRAME_H

// The command-list step the geometry kernels share: how much of the argument buffer the builder
// may take, and the call that turns a configured executor into the task descriptor.

#include <cstdint>

#include "framework/VixoLog.h"
#include "framework/VixoSqeInfo.h"
#include "qvl_vixo_mpi/imc_executor.h"
#include "qvl_vixo_mpi/imc_processor.h"

namespace Vixo {

// How a kernel's argument limit follows from the request's argument buffer (a tenth of it, n) and
// the split flag its setter returned.
enum class ArgsLimitRule {
    CAPPED_UNLESS_SPLIT,  // n, but 8192 when n exceeds 8192 and the flag stayed false
    TENTH_IF_SPLIT,       // n when the flag came back true, else 8192
    TENTH,                // n
    FIXED,                // 20480 whatever the buffer
};

constexpr uint32_t GEOMETRY_UNSPLIT_ARGS_LIMIT = 8192;
constexpr uint32_t GEOMETRY_FIXED_ARGS_LIMIT = 20480;

// The limit by `rule`, never more than the argument buffer holds.
uint32_t GeometryArgsLimit(ArgsLimitRule rule, const VixoSqeInfoInter& sqeInfo, bool splitFlag);

// The processor writes the executor's task descriptor and argument data into the request's areas,
// splitting the work when `split`; its result unchanged. A task area too small for the descriptor
// is refused first (0xFFFFFFFF, with its report).
uint32_t CreateGeometryTasks(Imc::ImcProcessor& processor, Imc::OperatorExecutor& executor,
                             VixoSqeInfoInter& sqeInfo, uint32_t limit, bool split);

}  // namespace Vixo

// Returns `failResult` from the calling function after the internal-failure report when the
// shared processor is missing; a macro, so the record names the kernel.
#define VIXO_GEOMETRY_REQUIRE_PROCESSOR(processor, failResult)  \
    do {                                                        \
        if ((processor) == nullptr) {                           \
            VIXO_REPORT_INNER_ERR("imcProcessor_ is nullptr");  \
            return (failResult);                                \
        }                                                       \
    } while (0)

#endif
