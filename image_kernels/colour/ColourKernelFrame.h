#ifndef VIXO_COLOUR_COLOUR_KERNEL_FRAME_H
#define VIXO_COLOUR_COLOUR_KERNEL_FRAME_H

// The executor run the colour kernels share: the processor check, the command-list limit and the
// call that turns a configured executor into task descriptors. The check reports through a macro so
// that its record names the kernel's own source file, function and line.

#include <cstddef>
#include <cstdint>

#include "framework/VixoLog.h"
#include "framework/VixoSqeInfo.h"
#include "qvl_vixo_mpi/imc_executor.h"
#include "qvl_vixo_mpi/imc_processor.h"

namespace Vixo {

// The part of the argument buffer one command list may take: a tenth of it.
uint32_t CmdlistLimit(const VixoSqeInfoInter& sqeInfo);

// The processor writes the executor's task descriptors and argument list into the request's areas
// (never split); its result unchanged. A task area too small for the descriptor is refused first
// (0xFFFFFFFF, with its report).
uint32_t CreateTaskDescriptors(Imc::ImcProcessor& processor, Imc::OperatorExecutor& executor,
                               VixoSqeInfoInter& sqeInfo, uint32_t limit);

}  // namespace Vixo

// Returns 0xFFFFFFFF from the calling function, with its report, when the shared processor is missing.
#define VIXO_REQUIRE_PROCESSOR(processor)                        \
    do {                                                         \
        if ((processor) == nullptr) {                            \
            VIXO_REPORT_INNER_ERR("imcProcessor_ is nullptr");   \
            return ::Vixo::VIXO_FAILED;                          \
        }                                                        \
    } while (0)

#endif
