#ifndef VIXO_FRAMEWORK_VIXO_RT_KERNEL_H
#define VIXO_FRAMEWORK_VIXO_RT_KERNEL_H

// The two host kernels registered with the runtime at load: "CalcVixoWorkSpaceSize" and
// "GenerateSqeAndLaunchTask", with their outputs creators and the deleter of the task output.

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/VixoExport.h"
#include "framework/VixoSqeInfo.h"
#include "ko/graph_types.h"
#include "kort/kernel_context.h"
#include "qvl_vixo_mpi/sqe.h"

// The output of "GenerateSqeAndLaunchTask", one per node: its address is the descriptor area's.
struct SqeBuf {
    Vixo::Sqe sqes[Vixo::VIXO_MAX_SQE_NUM];
    void* args;
    uint32_t argsSize;
};
static_assert(offsetof(SqeBuf, sqes) == 0, "the record begins with the descriptor area");
static_assert(offsetof(SqeBuf, args) == Vixo::VIXO_SQE_AREA_BYTES, "argument buffer after the 640-byte area");
static_assert(offsetof(SqeBuf, argsSize) == Vixo::VIXO_SQE_AREA_BYTES + 8, "argument size after its buffer");

namespace vixo {
// Log tag of the host-kernel records.
extern std::string VIXO_MODULE;
}  // namespace vixo

namespace kort {
namespace kernel {

VIXO_EXPORT uint32_t GenerateSqeAndLaunchTask(kort::KernelContext* context);
VIXO_EXPORT uint32_t CalcOpWorkSpaceSize(kort::KernelContext* context);
VIXO_EXPORT uint32_t CreateGenerateVixoSqeOutputs(const ko::Node* node, kort::KernelContext* context);
VIXO_EXPORT uint32_t CreateCalcWorkspaceSizeOutputs(const ko::Node* node, kort::KernelContext* context);
VIXO_EXPORT void FreeSqeBuf(void* sqeBuf);

}  // namespace kernel
}  // namespace kort

#endif
