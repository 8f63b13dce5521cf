#ifndef DEVCOMM_MEMORY_UTILS_H
#define DEVCOMM_MEMORY_UTILS_H

// Zeroing allocation of the layer: every message and received buffer is made and freed here.

#include "oxa_types.h"

#include <stddef.h>

namespace Oxa {

// A zeroed block of `size` bytes; NULL for 0 or when memory runs out.
OXA_EXPORT void* IdeXmalloc(size_t size);
// A new zeroed block of `newLen` bytes holding the first min(oldLen, newLen) bytes of `ptr`; `ptr`
// stays allocated.
OXA_EXPORT void* IdeXrmalloc(void* ptr, size_t oldLen, size_t newLen);
OXA_EXPORT void IdeXfree(void* ptr);

}  // namespace Oxa

#endif
