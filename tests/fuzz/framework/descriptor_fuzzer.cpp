// A node built from the fuzz bytes, run three ways: through the framework's task and workspace
// entries with a kernel that reads everything the descriptor serves or with a real image kernel;
// through the two host kernels the runtime calls, with a fuzzed workspace block list; and as a
// static op description through the static descriptor. Every refusal must be a return code.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "descriptor_fuzz_kernel.h"
#include "framework/GraphVixoAdaptApi.h"
#include "framework/StaticGraphOpsDesc.h"
#include "framework/VixoKernelRegister.h"
#include "framework/VixoSqeInfo.h"
#include "node_bytes.h"
#include "node_roads.h"
#include "records.h"
#include "runtime_driver.h"

namespace {

// The fuzz-only kernel and YUVToRGB first: the seeds name op types by their place here.
const std::vector<std::string> kOpTypes = {
    vixo_fuzz::kDescriptorFuzzOp, "YUVToRGB",     "AdjustBrightness",   "AdjustBrightnessV2",
    "AdjustContrastWithMean",     "AdjustHue",    "AdjustSaturation",   "AdjustSaturationV2",
    "GaussianBlur",               "ImgToTensor",  "NormalizeV2",        "RgbToGrayscale"};
constexpr size_t kSqeBytes = 640;
constexpr size_t kArgsBytes = 204800;
constexpr uint32_t kFailed = 0xFFFFFFFFU;
constexpr uint64_t kBlockBytes = 1 << 20;
uint8_t g_sqe[kSqeBytes];
uint8_t g_args[kArgsBytes];
vixo_test::RuntimeDriver g_driver;

void Expect(uint32_t result)
{
    if (result != 0 && result != kFailed) {
        std::abort();
    }
}

void RunFrameworkEntries(vixo_test::Node& node)
{
    std::vector<void*> ioAddrs;
    for (size_t i = 0; i < node.IoNum(); ++i) {
        ioAddrs.push_back(node.TensorAddress(i));
    }
    ioAddrs.push_back(reinterpret_cast<void*>(0xE0000000ULL));
    ioAddrs.push_back(reinterpret_cast<void*>(0xE1000000ULL));
    std::memset(g_sqe, 0, sizeof(g_sqe));
    VixoSqeInfo info{g_sqe, kSqeBytes, 1, g_args, kArgsBytes};
    Expect(Vixo::BuildVixoCmdlistV2(node.TaskContext(), ioAddrs, info));
    size_t workspace = 0;
    Expect(Vixo::CalcOpWorkspaceMemSize(node.WorkspaceContext(), workspace));
}

// The runtime's order, with the block list the bytes chose: its capacity is the block count, and
// its size that count, one less, or any number.
void RunHostKernels(const vixo_fuzz::FuzzNode& made)
{
    vixo_test::Node& node = *made.node;
    Expect(g_driver.CreateWorkspaceOutputs(node));
    Expect(g_driver.CreateTaskOutputs(node));
    Expect(g_driver.CalcWorkspace(node));
    node.SetWorkspaceBlocks(std::vector<uint64_t>(made.blockCount, kBlockBytes));
    auto* list = static_cast<kort::ContinuousVector*>(node.TaskSlots()[2 * node.IoNum()]->data);
    if (made.blockSizeRule == vixo_fuzz::kBlockSizeLess && list->size > 0) {
        list->size -= 1;
    } else if (made.blockSizeRule == vixo_fuzz::kBlockSizeRaw) {
        list->size = made.rawBlockSize;
    }
    Expect(g_driver.GenerateTask(node));
    node.ReleaseOutputs();
}

// The same tensors as a static op description, read by the static descriptor and by the op's kernel.
void RunStaticDescriptor(const vixo_fuzz::FuzzNode& made, const std::string& opType)
{
    std::vector<void*> ioAddrs;
    auto op = vixo_fuzz::StaticOpOf(made, opType, ioAddrs);
    auto desc = std::make_shared<Vixo::StaticGraphOpsDesc>(op, ioAddrs);
    zu_imc_pic_info pic{};
    Expect(desc->GetSrcPicInfo(pic));
    Expect(desc->GetDstPicInfo(pic));
    for (size_t i = 0; i < made.inputs.size(); ++i) {
        Expect(desc->GetPicShape(pic, *op->GetInputDesc(static_cast<uint32_t>(i))));
    }
    void* addr = nullptr;
    Expect(desc->GetWorkSpaceMem(addr, 0));
    auto kernel = Vixo::VixoKernelRegister::Instance().GetVixoKernel(opType);
    if (kernel != nullptr) {
        Expect(kernel->BuildVixoArgs(desc));
        size_t size = 0;
        Expect(kernel->CalcWorkSpaceMemSize(desc, size));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vixo_fuzz::RegisterDescriptorFuzzKernel();
    std::string error;
    if (!g_driver.Load(vixo_test::RuntimeDriver::DefaultPluginPath(), &error)) {
        std::abort();
    }
    // Debug records too, so their arguments are formatted on every path.
    velmarlog::SetEnabledLevel(DLOG_DEBUG);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vixo_fuzz::FuzzNode made = vixo_fuzz::NodeFromBytes(kOpTypes, data, size);
    const std::string& opType = made.opType;
    if (opType != vixo_fuzz::kDescriptorFuzzOp && !vixo_fuzz::KindsAsTheOpDefines(opType, made.attrKinds)) {
        return -1;
    }
    vixo_fuzz::SetAttrKinds(made.attrKinds);
    RunFrameworkEntries(*made.node);
    RunHostKernels(made);
    RunStaticDescriptor(made, opType);
    vixo_test::ClearRecorded();
    return 0;
}
