#include "qvl_vixo_mpi/imc_processor.h"

#include <algorithm>
#include <cstring>

#include "mpi_state.h"
#include "qvl_vixo_mpi/sqe.h"

namespace Vixo {
namespace Imc {
namespace {

constexpr uint32_t kBadArgument = 0x7003;
constexpr uint32_t kArgsTooSmall = 0x7002;

void PutAddress(Vixo::Sqe& sqe, size_t word, const void* addr)
{
    uint64_t value = reinterpret_cast<uint64_t>(addr);
    sqe.words[word] = static_cast<uint32_t>(value);
    sqe.words[word + 1] = static_cast<uint32_t>(value >> 32);
}

// The argument list: the executor's name and settings as text, so tests can read what was set.
std::string ArgumentText(const OperatorExecutor& exec)
{
    std::string text = exec.Name();
    for (const auto& setting : exec.GetSettings()) {
        text += ";" + setting.first + "=" + setting.second;
    }
    return text;
}

// Checks the build's arguments and writes what the script says: the argument list and the
// descriptors, with read-only memory from `tracked` (under its mutex; only a script asks for it).
// The descriptors written are also added to `written` when given.
uint32_t WriteBuild(const OperatorExecutor& exec, uint32_t* sqe, void* args, uint32_t argsLimit,
                    const mpi_standin::BuildScript& script, mpi_standin::State* tracked,
                    std::vector<Vixo::Sqe>* written)
{
    const std::string argsText = ArgumentText(exec);
    if (sqe == nullptr || args == nullptr) {
        return kBadArgument;
    }
    if (argsText.size() + 1 > argsLimit) {
        return kArgsTooSmall;
    }
    if (script.result != 0) {
        return script.result;
    }
    std::memcpy(args, argsText.c_str(), argsText.size() + 1);
    for (uint32_t i = 0; i < script.descriptors; ++i) {
        Vixo::Sqe out{};
        out.words[0] = mpi_standin::kDescriptorMagic;
        out.words[1] = i;
        PutAddress(out, 2, exec.GetSrcPic().picture_address);
        PutAddress(out, 4, exec.GetDstPic().picture_address);
        const auto& rom = script.readOnlyMemAt;
        if (tracked != nullptr && std::find(rom.begin(), rom.end(), i) != rom.end()) {
            out.readOnlyMem = mpi_standin::NewReadOnlyMem(*tracked);
        }
        std::memcpy(reinterpret_cast<uint8_t*>(sqe) + sizeof(Vixo::Sqe) * i, &out, sizeof(out));
        if (written != nullptr) {
            written->push_back(out);
        }
    }
    return 0;
}

}  // namespace

std::shared_ptr<ImcProcessor> ImcProcessor::Instance()
{
    // One processor for the process, handed out without ownership (it lives as long as the
    // process): copies of the pointer then share no count, and kernels made on many threads at once
    // do not meet on one cache line.
    static ImcProcessor processor;
    static const std::shared_ptr<ImcProcessor> unowned(std::shared_ptr<ImcProcessor>(), &processor);
    if (!mpi_standin::GetState().processorAvailable.load(std::memory_order_relaxed)) {
        return nullptr;
    }
    return unowned;
}

uint32_t ImcProcessor::CreateTlvListForOpKernel(OperatorExecutor& exec, uint32_t* sqe, void* args,
                                                uint32_t argsLimit, bool split)
{
    mpi_standin::State& s = mpi_standin::GetState();
    if (!mpi_standin::Observed(s)) {
        static const mpi_standin::BuildScript defaultScript;
        return WriteBuild(exec, sqe, args, argsLimit, defaultScript, nullptr, nullptr);
    }
    std::lock_guard<std::mutex> lock(s.mutex);
    mpi_standin::Call call{};
    call.kind = mpi_standin::CallKind::Build;
    call.executor = exec.Name();
    const bool recording = s.recording.load(std::memory_order_relaxed);
    if (recording) {
        call.settings = exec.GetSettings();
        call.src = exec.GetSrcPic();
        call.dst = exec.GetDstPic();
        call.checker = &exec.GetChecker();
    }
    call.argsLimit = argsLimit;
    call.split = split;
    call.result = WriteBuild(exec, sqe, args, argsLimit, s.build, &s, recording ? &call.sqes : nullptr);
    uint32_t result = call.result;
    mpi_standin::KeepCall(s, std::move(call));
    return result;
}

}  // namespace Imc
}  // namespace Vixo
