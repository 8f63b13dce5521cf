/*
 * Lets a caller decide beforehand what a kernel answers and read afterwards what it was given. One
 * process-wide script holds the answers; a ScriptedKernel reads it inside each of its steps and,
 * while observe is on, copies its inputs into one shared record that LastSeen hands out by value.
 * The op types reach the registry through RegisterTestKernels, so that call comes before a request
 * for them. The lock guards the seen record alone; the script is plain shared data, to be set
 * before the kernels that read it run.
 */
#include "test_kernels.h"

#include <memory>
#include <mutex>
#include <stdexcept>

#include "framework/VixoKernelRegister.h"
#include "qvl_vixo_mpi/imc_processor.h"

namespace vixo_test {
namespace {

KernelScript g_script;
std::mutex g_seenMutex;
KernelSeen g_seen;

class TestExecutor : public Vixo::Imc::OperatorExecutor {
public:
    using OperatorExecutor::OperatorExecutor;
    const char* Name() const override { return "VixoTestExecutor"; }
};

class ScriptedKernel : public Vixo::VixoKernel {
public:
    ScriptedKernel()
    {
        // Counts the objects made since the last ClearSeen, which sets the count back to 0
        // together with the rest of the record.
        if (g_script.observe) {
            std::lock_guard<std::mutex> lock(g_seenMutex);
            ++g_seen.objectsMade;
        }
    }

    uint32_t BuildVixoArgs(const std::shared_ptr<Vixo::VixoOpsDesc>& desc) override
    {
        // Thrown before anything is noted, so the shared record still shows the request before
        // this one.
        if (g_script.throwInBuildArgs) {
            throw std::runtime_error("scripted");
        }
        ioAddrs_ = desc->GetIOAddr();
        for (uint32_t k = 0; k < g_script.workspaceBlocksToRead; ++k) {
            // Starts from a value that is neither null nor a real block, so a test can tell an
            // output left alone from one set to null.
            void* addr = reinterpret_cast<void*>(0xBADADD);
            workspaceResults_.push_back(desc->GetWorkSpaceMem(addr, k));
            workspaceAddrs_.push_back(addr);
            size_t size = 0xBAD;
            workspaceSizeResults_.push_back(desc->GetWorkSpaceMemSize(size, k));
            workspaceSizes_.push_back(size);
        }
        if (g_script.observe) {
            std::lock_guard<std::mutex> lock(g_seenMutex);
            g_seen.opType = desc->GetType();
            g_seen.ioAddrs = ioAddrs_;
            g_seen.workspaceResults = workspaceResults_;
            g_seen.workspaceAddrs = workspaceAddrs_;
            g_seen.workspaceSizeResults = workspaceSizeResults_;
            g_seen.workspaceSizes = workspaceSizes_;
        }
        src_.picture_address = ioAddrs_.empty() ? nullptr : ioAddrs_.front();
        dst_.picture_address = ioAddrs_.size() < 2 ? nullptr : ioAddrs_[1];
        return g_script.buildArgsResult;
    }

    uint32_t CalcWorkSpaceMemSize(const std::shared_ptr<Vixo::VixoOpsDesc>&, size_t& size) override
    {
        if (g_script.writeWorkspaceSize) {
            size = static_cast<size_t>(g_script.workspaceSize);
        }
        return g_script.workspaceResult;
    }

    uint32_t BuildCmdlistBySqeInfo(Vixo::VixoSqeInfoInter& info) override
    {
        if (g_script.observe) {
            std::lock_guard<std::mutex> lock(g_seenMutex);
            const uint8_t* area = static_cast<const uint8_t*>(info.sqePtr);
            // Must run before the executor below writes into the same area; with a size of 0 the
            // flag stays true.
            g_seen.sqeAreaCleared = true;
            for (uint32_t i = 0; i < info.sqeSize; ++i) {
                g_seen.sqeAreaCleared = g_seen.sqeAreaCleared && area[i] == 0;
            }
            g_seen.sqePtr = info.sqePtr;
            g_seen.sqeSize = info.sqeSize;
            // The task count as it came in, noted before the script's own count replaces it
            // further down.
            g_seen.sqeNum = info.sqeNum;
            g_seen.argsPtr = info.argsPtr;
            g_seen.argsSize = info.argsSize;
        }
        if (g_script.buildThroughExecutor) {
            Vixo::Imc::ImcCapacity capacity;
            Vixo::Imc::ImcParaChecker checker(capacity);
            TestExecutor exec(src_, dst_, checker);
            auto processor = Vixo::Imc::ImcProcessor::Instance();
            if (processor == nullptr) {
                return 0xFFFFFFFFU;
            }
            uint32_t ret = processor->CreateTlvListForOpKernel(exec, static_cast<uint32_t*>(info.sqePtr), info.argsPtr,
                                                               info.argsSize, false);
            if (ret != 0) {
                return ret;
            }
        }
        // Set last, so the script's count stands whatever the build did; the early returns above
        // leave the caller's count as it was.
        info.sqeNum = g_script.sqeNum;
        return g_script.cmdlistResult;
    }

private:
    std::vector<void*> ioAddrs_;
    std::vector<uint32_t> workspaceResults_;
    std::vector<void*> workspaceAddrs_;
    std::vector<uint32_t> workspaceSizeResults_;
    std::vector<size_t> workspaceSizes_;
    zu_imc_pic_info src_{};
    zu_imc_pic_info dst_{};
};

std::shared_ptr<Vixo::VixoKernel> MakeScripted()
{
    return std::make_shared<ScriptedKernel>();
}

}  // namespace

void RegisterTestKernels()
{
    // Repeated calls, from several threads too, register the two names once; a late caller waits
    // until the first has finished.
    static std::once_flag once;
    std::call_once(once, []() {
        Vixo::RegistVixoKernel(kScriptedOp, MakeScripted);
        Vixo::RegistVixoKernel(kCaseVariantJpegOp, MakeScripted);
    });
}

void SetKernelScript(const KernelScript& script)
{
    g_script = script;
}

KernelSeen LastSeen()
{
    std::lock_guard<std::mutex> lock(g_seenMutex);
    return g_seen;
}

void ClearSeen()
{
    std::lock_guard<std::mutex> lock(g_seenMutex);
    g_seen = KernelSeen();
}

}  // namespace vixo_test
