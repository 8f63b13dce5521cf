#ifndef MPI_STANDIN_MPI_STATE_H
#define MPI_STANDIN_MPI_STATE_H

// Shared state of the stand-in's parts, behind one mutex. Calls that nobody looks at (recording
// off, nothing scripted, no read-only memory) take no lock and write nothing shared, so requests on
// many threads measure the product and not the stand-in.

#include <atomic>
#include <map>
#include <mutex>
#include <set>

#include "mpi_standin/mpi_control.h"

namespace mpi_standin {

struct State {
    std::mutex mutex;
    std::vector<Call> calls;
    std::atomic<bool> recording{true};
    std::atomic<bool> scripted{false};  // a build, check or launch answer was scripted since Reset
    BuildScript build;
    std::map<size_t, uint32_t> failingLaunches;
    size_t launchCalls = 0;
    std::map<std::string, bool> checks;
    std::atomic<bool> processorAvailable{true};
    std::set<uint64_t> liveMem;
    size_t badReleases = 0;
};

State& GetState();
// True when a call must take the locked road: it is kept, or a script may change its answer.
bool Observed(const State& s);
// Marks the state scripted; under the state's mutex.
void MarkScripted(State& s);
// Under the state's mutex.
void KeepCall(State& s, Call call);
uint64_t NewReadOnlyMem(State& s);
// Takes the memory back; false when the pointer was not live.
bool DropReadOnlyMem(State& s, uint64_t mem);

}  // namespace mpi_standin

#endif
