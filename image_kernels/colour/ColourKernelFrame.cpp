/*
 * Holds the last step the colour kernels share: the task area is checked before the processor
 * writes descriptors into it.
 */
#include "colour/ColourKernelFrame.h"

#include "framework/TaskArea.h"

namespace Vixo {

uint32_t CmdlistLimit(const VixoSqeInfoInter& sqeInfo)
{
    // Integer division rounds down: 20485 bytes give 2048, fewer than 10 give 0.
    return sqeInfo.argsSize / 10;
}

uint32_t CreateTaskDescriptors(Imc::ImcProcessor& processor, Imc::OperatorExecutor& executor,
                               VixoSqeInfoInter& sqeInfo, uint32_t limit)
{
    if (!TaskAreaHolds(sqeInfo, 1)) {
        return VIXO_FAILED;
    }
    return processor.CreateTlvListForOpKernel(executor, static_cast<uint32_t*>(sqeInfo.sqePtr), sqeInfo.argsPtr,
                                              limit, false);
}

}  // namespace Vixo
