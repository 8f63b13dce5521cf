/*
 * Keeps the process-wide log of geometry calls, the scripted answers and the executor counts. An
 * executor builds its record with GeometryCallOf and passes it to AnswerGeometry, which looks up
 * an answer by method name and logs the call while recording is on. One mutex guards the list and
 * the maps; the atomic flags can be read without it. ResetGeometry clears both the data and the
 * flags.
 */
#include "geometry_state.h"

#include <atomic>
#include <utility>

#include "mpi_state.h"

namespace mpi_standin {
namespace {

struct GeometryState {
    std::mutex mutex;
    std::atomic<bool> scripted{false};  // an answer was scripted since Reset
    std::atomic<bool> lutFill{false};
    std::vector<GeometryCall> calls;
    std::map<std::string, GeometryAnswer> answers;
    std::map<std::string, size_t> made;
    std::map<std::string, size_t> destroyed;
};

GeometryState& Geometry()
{
    static GeometryState* state = new GeometryState();  // never destroyed: calls may arrive during unload
    return *state;
}

}  // namespace

GeometryCall GeometryCallOf(const Vixo::Imc::OperatorExecutor& exec, const char* method)
{
    GeometryCall call{};
    call.executor = exec.Name();
    call.method = method;
    call.src = exec.GetSrcPic();
    call.dst = exec.GetDstPic();
    // Only the address is kept, so it must not be followed once the checker's lifetime has ended,
    // even if the logged call lives on.
    call.checker = &exec.GetChecker();
    call.result = true;
    return call;
}

bool GeometryObserved()
{
    // The acquire load pairs with the release store in ScriptGeometry.
    return GetState().recording.load(std::memory_order_relaxed) ||
           Geometry().scripted.load(std::memory_order_acquire);
}

// Calls nobody looks at (recording off, nothing scripted) take the default answer without a lock.
bool AnswerGeometry(GeometryCall call, bool* split)
{
    if (!GeometryObserved()) {
        return true;
    }
    GeometryState& g = Geometry();
    std::lock_guard<std::mutex> lock(g.mutex);
    auto it = g.answers.find(call.method);
    const GeometryAnswer answer = it == g.answers.end() ? GeometryAnswer() : it->second;
    call.result = answer.result;
    if (split != nullptr) {
        call.splitIn = *split;
        // The script can only raise the flag; without setSplit the caller's value stays, and
        // splitIn and splitOut are equal.
        if (answer.setSplit) {
            *split = true;
        }
        call.splitOut = *split;
    }
    // Checked again because a scripted answer alone also leads here, and such calls are answered
    // but not logged.
    if (GetState().recording.load(std::memory_order_relaxed)) {
        g.calls.push_back(std::move(call));
    }
    return answer.result;
}

void CountExecutor(const std::string& executor, bool made)
{
    // Counting depends on recording at this moment: an executor made before recording starts and
    // destroyed during it adds only to the destroyed count.
    if (!GetState().recording.load(std::memory_order_relaxed)) {
        return;
    }
    GeometryState& g = Geometry();
    std::lock_guard<std::mutex> lock(g.mutex);
    ++(made ? g.made : g.destroyed)[executor];
}

void ResetGeometry()
{
    GeometryState& g = Geometry();
    std::lock_guard<std::mutex> lock(g.mutex);
    g.calls.clear();
    g.answers.clear();
    g.made.clear();
    g.destroyed.clear();
    g.scripted.store(false, std::memory_order_release);
    g.lutFill.store(false, std::memory_order_relaxed);
}

void SetLutFill(bool on)
{
    Geometry().lutFill.store(on, std::memory_order_relaxed);
}

bool LutFillOn()
{
    return Geometry().lutFill.load(std::memory_order_relaxed);
}

std::vector<GeometryCall> GeometryCalls()
{
    GeometryState& g = Geometry();
    std::lock_guard<std::mutex> lock(g.mutex);
    // Returns a copy made under the lock, so callers can walk it while other threads add calls.
    return g.calls;
}

std::vector<GeometryCall> GeometryCallsOf(const std::string& method)
{
    std::vector<GeometryCall> found;
    // The loop runs over a temporary copy, so moving calls out of it leaves the log intact.
    for (auto& call : GeometryCalls()) {
        if (call.method == method) {
            found.push_back(std::move(call));
        }
    }
    return found;
}

void ScriptGeometry(const std::string& method, bool result, bool setSplit)
{
    GeometryState& g = Geometry();
    std::lock_guard<std::mutex> lock(g.mutex);
    // The key is the method name alone, so one script serves every executor class that reports
    // this method, and a second script for it replaces the first.
    g.answers[method] = GeometryAnswer{result, setSplit};
    // Raised after the answer is stored, and stays up until ResetGeometry.
    g.scripted.store(true, std::memory_order_release);
}

static size_t ExecutorCount(const std::string& executor, bool made)
{
    GeometryState& g = Geometry();
    std::lock_guard<std::mutex> lock(g.mutex);
    const auto& counts = made ? g.made : g.destroyed;
    auto it = counts.find(executor);
    // Uses find rather than indexing, so asking about an unknown executor gives 0 without adding
    // an entry.
    return it == counts.end() ? 0 : it->second;
}

size_t ExecutorsMade(const std::string& executor)
{
    return ExecutorCount(executor, true);
}

size_t ExecutorsDestroyed(const std::string& executor)
{
    return ExecutorCount(executor, false);
}

}  // namespace mpi_standin
