#ifndef VIXO_TEST_SUPPORT_MPI_CALLS_H
#define VIXO_TEST_SUPPORT_MPI_CALLS_H

// Reads of what the media-library stand-in was asked.

#include <vector>

#include "mpi_standin/mpi_control.h"

namespace vixo_test {

// The recorded calls of one kind, oldest first.
inline std::vector<mpi_standin::Call> CallsOf(mpi_standin::CallKind kind)
{
    std::vector<mpi_standin::Call> found;
    for (const auto& call : mpi_standin::Calls()) {
        if (call.kind == kind) {
            found.push_back(call);
        }
    }
    return found;
}

}  // namespace vixo_test

#endif
