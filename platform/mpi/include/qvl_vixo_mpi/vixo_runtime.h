#ifndef QVL_VIXO_MPI_VIXO_RUNTIME_H
#define QVL_VIXO_MPI_VIXO_RUNTIME_H

#include <cstdint>
#include <vector>

#include "qvl_vixo_mpi/sqe.h"

namespace Vixo {
namespace Runtime {

// Submit one task, or several in one call, to the stream; 0 when submitted. Once called, the
// library owns the read-only memory of the descriptors it was given, whatever the result.
uint32_t LaunchTarvo(const Vixo::Sqe& sqe, void* stream, bool sync);
uint32_t LaunchTarvo(const std::vector<Vixo::Sqe>& sqes, void* stream, bool sync);

// Releases read-only memory attached to a descriptor and clears the pointer.
uint32_t FreeReadOnlyMem(void*& mem);

}  // namespace Runtime
}  // namespace Vixo

#endif
