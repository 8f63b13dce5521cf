#ifndef VIXO_FRAMEWORK_TASK_AREA_H
#define VIXO_FRAMEWORK_TASK_AREA_H

// The task area a kernel writes its task descriptors into: callers of the exported launch interface
// may hand one of any size from 1 byte, and a builder writes whole 64-byte descriptors.

#include <cstdint>

#include "framework/VixoSqeInfo.h"

namespace Vixo {

// True when the request's task area is there and holds `descriptors` task descriptors; false after
// an invalid-value report for "sqeSize" otherwise, before anything is written.
bool TaskAreaHolds(const VixoSqeInfoInter& sqeInfo, uint32_t descriptors);

}  // namespace Vixo

#endif
