#ifndef MPI_STANDIN_JPEGD_STATE_H
#define MPI_STANDIN_JPEGD_STATE_H

// The JPEG processor's recorded calls and script, kept behind a mutex of their own.

namespace mpi_standin {

// Forgets the calls and the script, and makes the processor available again.
void ResetJpegd();

}  // namespace mpi_standin

#endif
