#ifndef VIXO_FRAMEWORK_TASK_STREAM_H
#define VIXO_FRAMEWORK_TASK_STREAM_H

// The stream of a task request, as the runtime passes it: an input after the workspace block list.

#include "kort/kernel_context.h"

namespace Vixo {

// The data of the context's last input when that input lies beyond the workspace block list (input
// 2N, N the op's inputs and outputs); null when there is no such input, since the block list itself
// is no stream.
void* TaskStream(const kort::KernelContext* context);

}  // namespace Vixo

#endif
