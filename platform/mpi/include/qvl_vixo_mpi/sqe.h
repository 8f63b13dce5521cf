#ifndef QVL_VIXO_MPI_SQE_H
#define QVL_VIXO_MPI_SQE_H

#include <cstddef>
#include <cstdint>

namespace Vixo {

// One hardware task descriptor. The last eight bytes point to read-only device memory this library
// attached to the task (0 for none).
struct Sqe {
    uint32_t words[14];
    uint64_t readOnlyMem;
};
static_assert(sizeof(Sqe) == 64, "a task descriptor is 64 bytes");
static_assert(offsetof(Sqe, readOnlyMem) == 56, "read-only-memory pointer at bytes 56 to 63");

}  // namespace Vixo

#endif
