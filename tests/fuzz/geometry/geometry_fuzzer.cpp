// A geometry node built from the fuzz bytes (after one byte choosing the argument buffer size), run
// through the framework's adapter as the runtime kernels run it (workspace request, then the task
// request over the inputs, outputs and two workspace blocks), and over the static descriptor,
// which has no runtime context. Every refusal must be a return code.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/DynamicGraphOpsDesc.h"
#include "framework/GraphVixoAdapter.h"
#include "framework/StaticGraphOpsDesc.h"
#include "framework/VixoKernelRegister.h"
#include "framework/VixoSqeInfo.h"
#include "geometry_ops.h"
#include "node_bytes.h"
#include "node_roads.h"
#include "records.h"

namespace {

constexpr size_t kSqeBytes = 640;
constexpr uint32_t kFailed = 0xFFFFFFFFU;
uint8_t g_sqe[kSqeBytes];
uint8_t g_args[vixo_fuzz::kArgsBufferBytes];

void Expect(uint32_t result)
{
    if (result != 0 && result != kFailed) {
        std::abort();
    }
}

void RunAdapter(vixo_test::Node& node, uint32_t argsSize)
{
    auto workspaceDesc = std::make_shared<Vixo::DynamicGraphOpsDesc>(node.WorkspaceContext());
    size_t workspace = 0;
    Expect(Vixo::GraphVixoAdapter::Instance().CalcWorkSpaceMemSize(workspaceDesc, workspace));

    std::vector<void*> ioAddrs;
    for (size_t i = 0; i < node.IoNum(); ++i) {
        ioAddrs.push_back(node.TensorAddress(i));
    }
    // Device blocks of the size just asked for: only passed on, never written on the host.
    ioAddrs.push_back(reinterpret_cast<void*>(0xE0000000ULL));
    ioAddrs.push_back(reinterpret_cast<void*>(0xE1000000ULL));
    auto taskDesc =
        std::make_shared<Vixo::DynamicGraphOpsDesc>(node.TaskContext(), ioAddrs, std::vector<size_t>{workspace, workspace});
    std::memset(g_sqe, 0, sizeof(g_sqe));
    VixoSqeInfo info{g_sqe, kSqeBytes, 1, g_args, argsSize};
    Expect(Vixo::GraphVixoAdapter::Instance().BuildCmdlist(taskDesc, info));
}

void RunStaticDescriptor(const vixo_fuzz::FuzzNode& made)
{
    std::vector<void*> ioAddrs;
    auto op = vixo_fuzz::StaticOpOf(made, made.opType, ioAddrs);
    auto desc = std::make_shared<Vixo::StaticGraphOpsDesc>(op, ioAddrs);
    auto kernel = Vixo::VixoKernelRegister::Instance().GetVixoKernel(made.opType);
    if (kernel == nullptr) {
        std::abort();
    }
    Expect(kernel->BuildVixoArgs(desc));
    size_t size = 0;
    Expect(kernel->CalcWorkSpaceMemSize(desc, size));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Debug records too, so their arguments are formatted on every path.
    velmarlog::SetEnabledLevel(DLOG_DEBUG);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return -1;
    }
    const uint32_t argsSize = vixo_fuzz::kArgsSizes[data[0] % vixo_fuzz::kArgsSizeChoices];
    vixo_fuzz::FuzzNode made = vixo_fuzz::NodeFromBytes(vixo_fuzz::GeometryOps(), data + 1, size - 1);
    if (!vixo_fuzz::KindsAsTheOpDefines(made.opType, made.attrKinds)) {
        return -1;
    }
    RunAdapter(*made.node, argsSize);
    RunStaticDescriptor(made);
    vixo_test::ClearRecorded();
    return 0;
}
