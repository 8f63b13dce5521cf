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

}  // namespace

std::shared_ptr<ImcProcessor> ImcProcessor::Instance()
{
    static std::shared_ptr<ImcProcessor> processor = std::make_shared<ImcProcessor>();
    if (!mpi_standin::GetState().processorAvailable.load(std::memory_order_relaxed)) {
        return nullptr;
    }
    return processor;
}

uint32_t ImcProcessor::CreateTlvListForOpKernel(OperatorExecutor& exec, uint32_t* sqe, void* args,
                                                uint32_t argsLimit, bool split)
{
    mpi_standin::State& s = mpi_standin::GetState();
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
    const std::string argsText = ArgumentText(exec);
    if (sqe == nullptr || args == nullptr) {
        call.result = kBadArgument;
    } else if (argsText.size() + 1 > argsLimit) {
        call.result = kArgsTooSmall;
    } else {
        call.result = s.build.result;
    }
    if (call.result == 0) {
        std::memcpy(args, argsText.c_str(), argsText.size() + 1);
        for (uint32_t i = 0; i < s.build.descriptors; ++i) {
            Vixo::Sqe out{};
            out.words[0] = mpi_standin::kDescriptorMagic;
            out.words[1] = i;
            PutAddress(out, 2, exec.GetSrcPic().picture_address);
            PutAddress(out, 4, exec.GetDstPic().picture_address);
            const auto& rom = s.build.readOnlyMemAt;
            if (std::find(rom.begin(), rom.end(), i) != rom.end()) {
                out.readOnlyMem = mpi_standin::NewReadOnlyMem(s);
            }
            std::memcpy(reinterpret_cast<uint8_t*>(sqe) + sizeof(Vixo::Sqe) * i, &out, sizeof(out));
            if (recording) {
                call.sqes.push_back(out);
            }
        }
    }
    uint32_t result = call.result;
    mpi_standin::KeepCall(s, std::move(call));
    return result;
}

}  // namespace Imc
}  // namespace Vixo
