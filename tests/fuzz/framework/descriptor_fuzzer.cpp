// A node built from the fuzz bytes run through the exported task and workspace entries, either with
// a kernel that reads everything the descriptor serves or with the "YUVToRGB" kernel: every
// refusal must be a return code.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "descriptor_fuzz_kernel.h"
#include "framework/GraphVixoAdaptApi.h"
#include "framework/VixoSqeInfo.h"
#include "node_bytes.h"
#include "records.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vixo_fuzz::RegisterDescriptorFuzzKernel();
    // Debug records too, so their arguments are formatted on every path.
    velmarlog::SetEnabledLevel(DLOG_DEBUG);
    return 0;
}

namespace {

const std::vector<std::string> kOpTypes = {vixo_fuzz::kDescriptorFuzzOp, "YUVToRGB"};
constexpr size_t kSqeBytes = 640;
constexpr size_t kArgsBytes = 204800;
uint8_t g_sqe[kSqeBytes];
uint8_t g_args[kArgsBytes];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vixo_fuzz::FuzzNode made = vixo_fuzz::NodeFromBytes(kOpTypes, data, size);
    vixo_fuzz::SetAttrKinds(made.attrKinds);
    vixo_test::Node& node = *made.node;

    std::vector<void*> ioAddrs;
    for (size_t i = 0; i < node.IoNum(); ++i) {
        ioAddrs.push_back(node.TensorAddress(i));
    }
    ioAddrs.push_back(reinterpret_cast<void*>(0xE0000000ULL));
    ioAddrs.push_back(reinterpret_cast<void*>(0xE1000000ULL));
    std::memset(g_sqe, 0, sizeof(g_sqe));
    VixoSqeInfo info{g_sqe, kSqeBytes, 1, g_args, kArgsBytes};
    const uint32_t built = Vixo::BuildVixoCmdlistV2(node.TaskContext(), ioAddrs, info);
    size_t workspace = 0;
    const uint32_t sized = Vixo::CalcOpWorkspaceMemSize(node.WorkspaceContext(), workspace);
    for (uint32_t result : {built, sized}) {
        if (result != 0 && result != 0xFFFFFFFFU) {
            std::abort();
        }
    }
    vixo_test::ClearRecorded();
    return 0;
}
