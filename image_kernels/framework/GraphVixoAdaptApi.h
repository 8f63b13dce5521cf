#ifndef VIXO_FRAMEWORK_GRAPH_VIXO_ADAPT_API_H
#define VIXO_FRAMEWORK_GRAPH_VIXO_ADAPT_API_H

// Entry functions of the two requests, the task launches and the release of read-only memory.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/VixoExport.h"
#include "framework/VixoSqeInfo.h"
#include "kort/kernel_context.h"

namespace Vixo {

// Task request: ioAddrs holds the op's input, output and workspace addresses in that order;
// workspaceSizes the bytes of each workspace block, in the same order.
VIXO_EXPORT uint32_t BuildVixoCmdlistV2(kort::VixoContext* context, std::vector<void*>& ioAddrs,
                                        const std::vector<size_t>& workspaceSizes, VixoSqeInfo& sqeInfo);
// The same without workspace sizes: a kernel that writes workspace refuses the request.
VIXO_EXPORT uint32_t BuildVixoCmdlistV2(kort::VixoContext* context, std::vector<void*>& ioAddrs, VixoSqeInfo& sqeInfo);
// Workspace request: the kernel writes `size` or leaves it as the caller set it.
VIXO_EXPORT uint32_t CalcOpWorkspaceMemSize(kort::VixoContext* context, size_t& size);

// Launch sqeCount descriptors (at most 10) of the area one by one, or all in one call.
VIXO_EXPORT uint32_t TarvoBatchTaskLaunch(void* taskSqe, uint32_t sqeCount, void* stream);
VIXO_EXPORT uint32_t TarvoMultipleTaskLaunch(void* taskSqe, uint32_t sqeCount, void* stream);

// Releases the read-only memory of all 10 descriptor slots of the area and clears their pointers.
VIXO_EXPORT void FreeSqeReadOnlyMem(void* sqeBase);

}  // namespace Vixo

#endif
