#include "colour/ColourKernelFrame.h"

namespace Vixo {

uint32_t CmdlistLimit(const VixoSqeInfoInter& sqeInfo)
{
    return sqeInfo.argsSize / 10;
}

uint32_t CreateTaskDescriptors(Imc::ImcProcessor& processor, Imc::OperatorExecutor& executor,
                               VixoSqeInfoInter& sqeInfo, uint32_t limit)
{
    return processor.CreateTlvListForOpKernel(executor, static_cast<uint32_t*>(sqeInfo.sqePtr), sqeInfo.argsPtr,
                                              limit, false);
}

}  // namespace Vixo
