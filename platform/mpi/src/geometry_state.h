#ifndef MPI_STANDIN_GEOMETRY_STATE_H
#define MPI_STANDIN_GEOMETRY_STATE_H

// What the geometry executors record and answer, behind one mutex of its own.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "mpi_standin/geometry_control.h"
#include "qvl_vixo_mpi/imc_executor.h"

namespace mpi_standin {

struct GeometryAnswer {
    bool result = true;
    bool setSplit = false;
};

// True when a call must be kept or answered by a script; otherwise it takes the default answer.
bool GeometryObserved();
// A call record with the executor's class and pictures filled in.
GeometryCall GeometryCallOf(const Vixo::Imc::OperatorExecutor& exec, const char* method);
// Keeps `call` (when recording is on) after giving it the scripted answer; sets `split` when the
// script says so and returns the result.
bool AnswerGeometry(GeometryCall call, bool* split);
void CountExecutor(const std::string& executor, bool made);
void ResetGeometry();
// Whether built remap tables fill their memory (SetLutFill).
bool LutFillOn();

}  // namespace mpi_standin

#endif
