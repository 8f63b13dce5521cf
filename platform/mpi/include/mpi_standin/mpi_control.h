#ifndef MPI_STANDIN_MPI_CONTROL_H
#define MPI_STANDIN_MPI_CONTROL_H

// Test-side view of the media-library stand-in: every call in order, scripted answers, and the
// read-only memory it handed out. Product code never includes this header.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "qvl_vixo_mpi/imc_types.h"
#include "qvl_vixo_mpi/sqe.h"

namespace mpi_standin {

enum class CallKind {
    Check,            // an executor check (executor, name)
    Build,            // CreateTlvListForOpKernel
    LaunchOne,        // LaunchTarvo of one descriptor
    LaunchMany,       // LaunchTarvo of a vector of descriptors
    FreeReadOnlyMem,  // FreeReadOnlyMem
};

struct Call {
    CallKind kind;
    std::string executor;                                       // Check, Build
    std::string name;                                           // Check: the check
    std::vector<std::pair<std::string, std::string>> settings;  // Check, Build: the executor's settings so far
    zu_imc_pic_info src;                                        // Check, Build: the executor's pictures
    zu_imc_pic_info dst;
    const void* checker;                                        // Check, Build: the executor's checker
    std::vector<Vixo::Sqe> sqes;                                // Build: written; Launch*: given
    uint32_t argsLimit;                                         // Build
    bool split;                                                 // Build
    void* stream;                                               // Launch*
    bool sync;                                                  // Launch*
    uint64_t mem;                                               // FreeReadOnlyMem: the pointer given
    uint32_t result;                                            // Check: 1 passed, 0 refused
};

std::vector<Call> Calls();
// Forgets calls and scripts and restores the defaults; read-only memory still out stays counted.
void Reset();
// Off: calls are not kept (for benchmarks). Default on. While it is off and nothing is scripted,
// launches without read-only memory are not counted for FailLaunchCall.
void SetRecording(bool on);

// How every following CreateTlvListForOpKernel answers: its result, how many descriptors it writes
// at `sqe`, and which of them (indexes from `sqe`) get read-only memory attached.
struct BuildScript {
    uint32_t result = 0;
    uint32_t descriptors = 1;
    std::vector<uint32_t> readOnlyMemAt;
};
void ScriptBuild(const BuildScript& script);
// The launch call with this index (0-based, counted since Reset) returns `result`.
void FailLaunchCall(size_t callIndex, uint32_t result = 0x7001);
// The named executor check answers `answer` until Reset.
void ScriptCheck(const std::string& check, bool answer);
// ImcProcessor::Instance gives an empty pointer while unavailable.
void SetProcessorAvailable(bool available);

// Attaches tracked read-only memory to a descriptor (as a build would) and returns its pointer.
uint64_t AttachReadOnlyMem(Vixo::Sqe& sqe);
// Read-only memory handed out and neither released nor taken by a launch.
size_t LiveReadOnlyMem();
// Releases of pointers that were not live (double or unknown releases).
size_t BadReleases();

// Bytes 0 to 3 of every descriptor a build writes.
constexpr uint32_t kDescriptorMagic = 0x53514531;

}  // namespace mpi_standin

#endif
