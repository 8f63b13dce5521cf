/*
 * Answers launches and memory releases without running anything: a call gets its result, gives
 * back read-only memory and is kept when recording is on. Both LaunchTarvo overloads end in
 * Launch, a single descriptor being passed as an array of one. Calls that nobody observes and that
 * carry no read-only memory return 0 without the lock.
 */
#include "qvl_vixo_mpi/vixo_runtime.h"

#include <algorithm>

#include "mpi_state.h"

namespace Vixo {
namespace Runtime {
namespace {

// The launched tasks finish at once: the library takes back their read-only memory.
uint32_t Launch(const Vixo::Sqe* sqes, size_t count, void* stream, bool sync, mpi_standin::CallKind kind)
{
    mpi_standin::State& s = mpi_standin::GetState();
    // The descriptors are scanned only when nobody observes; an empty list then returns 0 here
    // too.
    if (!mpi_standin::Observed(s) && std::none_of(sqes, sqes + count, [](const Vixo::Sqe& sqe) { return sqe.readOnlyMem != 0; })) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(s.mutex);
    mpi_standin::Call call{};
    call.kind = kind;
    call.stream = stream;
    call.sync = sync;
    if (s.recording.load(std::memory_order_relaxed)) {
        call.sqes.assign(sqes, sqes + count);
    }
    // The counter moves on whether or not this launch is scripted: with only index 1 scripted, the
    // first launch gives 0, the second the scripted result and the third 0.
    auto failing = s.failingLaunches.find(s.launchCalls++);
    call.result = failing == s.failingLaunches.end() ? 0U : failing->second;
    for (size_t i = 0; i < count; ++i) {
        // Memory is taken back even when the launch is scripted to fail. An address that is not
        // live is counted and leaves the result alone.
        if (sqes[i].readOnlyMem != 0 && !mpi_standin::DropReadOnlyMem(s, sqes[i].readOnlyMem)) {
            ++s.badReleases;
        }
    }
    uint32_t result = call.result;
    mpi_standin::KeepCall(s, std::move(call));
    return result;
}

}  // namespace

uint32_t LaunchTarvo(const Vixo::Sqe& sqe, void* stream, bool sync)
{
    return Launch(&sqe, 1, stream, sync, mpi_standin::CallKind::LaunchOne);
}

uint32_t LaunchTarvo(const std::vector<Vixo::Sqe>& sqes, void* stream, bool sync)
{
    return Launch(sqes.data(), sqes.size(), stream, sync, mpi_standin::CallKind::LaunchMany);
}

uint32_t FreeReadOnlyMem(void*& mem)
{
    mpi_standin::State& s = mpi_standin::GetState();
    if (!mpi_standin::Observed(s) && mem == nullptr) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(s.mutex);
    mpi_standin::Call call{};
    call.kind = mpi_standin::CallKind::FreeReadOnlyMem;
    call.mem = reinterpret_cast<uint64_t>(mem);
    call.result = 0;
    if (mem != nullptr && !mpi_standin::DropReadOnlyMem(s, call.mem)) {
        ++s.badReleases;
        call.result = 0x7004;
    }
    // Cleared through the reference after a failure as well, so the caller's variable no longer
    // holds the address.
    mem = nullptr;
    uint32_t result = call.result;
    mpi_standin::KeepCall(s, std::move(call));
    return result;
}

}  // namespace Runtime
}  // namespace Vixo
