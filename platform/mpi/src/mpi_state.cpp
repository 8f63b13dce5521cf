/*
 * Keeps the process-wide state that builds, checks and launches share, with the control functions
 * that script, read and clear it. A scripting function stores its answer and then raises the
 * scripted flag under the mutex, and Observed reads the flags without it so that unwatched calls
 * can skip the lock. Helpers that are handed a State do no locking themselves. Functions that lock
 * the state they fetch must not be called by a thread that already holds its mutex.
 */
#include "mpi_state.h"

#include "geometry_state.h"
#include "jpegd_state.h"

namespace mpi_standin {

State& GetState()
{
    static State* state = new State();  // never destroyed: calls may arrive during unload
    return *state;
}

bool Observed(const State& s)
{
    // The acquire load pairs with the release store in MarkScripted.
    return s.recording.load(std::memory_order_relaxed) || s.scripted.load(std::memory_order_acquire);
}

void MarkScripted(State& s)
{
    s.scripted.store(true, std::memory_order_release);
}

void KeepCall(State& s, Call call)
{
    if (s.recording.load(std::memory_order_relaxed)) {
        s.calls.push_back(std::move(call));
    }
}

uint64_t NewReadOnlyMem(State& s)
{
    // A real allocation, so a leak also shows under the address sanitizer.
    uint64_t mem = reinterpret_cast<uint64_t>(new char[16]);
    // The address itself is the handle: it goes into a descriptor and is later looked up here to
    // give the block back.
    s.liveMem.insert(mem);
    return mem;
}

bool DropReadOnlyMem(State& s, uint64_t mem)
{
    auto it = s.liveMem.find(mem);
    // Only addresses found in the set reach delete[], so a second release of the same block is
    // refused.
    if (it == s.liveMem.end()) {
        return false;
    }
    s.liveMem.erase(it);
    delete[] reinterpret_cast<char*>(mem);
    return true;
}

std::vector<Call> Calls()
{
    State& s = GetState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.calls;
}

void Reset()
{
    // Outside the shared lock: the JPEG processor takes its own lock before the shared one.
    ResetJpegd();
    State& s = GetState();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The recording flag, the live memory and the count of bad releases are not touched, so they
    // carry over a reset.
    s.calls.clear();
    s.build = BuildScript();
    s.failingLaunches.clear();
    s.launchCalls = 0;
    s.checks.clear();
    s.scripted.store(false, std::memory_order_release);
    s.processorAvailable.store(true, std::memory_order_relaxed);
    // Runs with the shared mutex held, so ResetGeometry must not take that mutex itself.
    ResetGeometry();
}

void SetRecording(bool on)
{
    GetState().recording.store(on, std::memory_order_relaxed);
}

void ScriptBuild(const BuildScript& script)
{
    State& s = GetState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.build = script;
    MarkScripted(s);
}

void FailLaunchCall(size_t callIndex, uint32_t result)
{
    State& s = GetState();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The index counts from 0 the launches that took the locked path since the last reset, so 2
    // means the third of them.
    s.failingLaunches[callIndex] = result;
    MarkScripted(s);
}

void ScriptCheck(const std::string& check, bool answer)
{
    State& s = GetState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.checks[check] = answer;
    MarkScripted(s);
}

void SetProcessorAvailable(bool available)
{
    GetState().processorAvailable.store(available, std::memory_order_relaxed);
}

uint64_t AttachReadOnlyMem(Vixo::Sqe& sqe)
{
    State& s = GetState();
    std::lock_guard<std::mutex> lock(s.mutex);
    sqe.readOnlyMem = NewReadOnlyMem(s);
    return sqe.readOnlyMem;
}

size_t LiveReadOnlyMem()
{
    State& s = GetState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.liveMem.size();
}

size_t BadReleases()
{
    State& s = GetState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.badReleases;
}

}  // namespace mpi_standin
