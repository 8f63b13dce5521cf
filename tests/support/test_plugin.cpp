// The test kernels as a plug-in of their own, beside libvixo_rtkernel.so (which it loads): a host
// that names it as its plug-in gets the test-only op types and can script them through
// VixoTestKernelScript, found by name.

#include <cstdint>

#include "test_kernels.h"

namespace {

[[maybe_unused]] const bool g_registered = []() {
    vixo_test::RegisterTestKernels();
    return true;
}();

}  // namespace

extern "C" __attribute__((visibility("default"))) void VixoTestKernelScript(uint64_t workspaceSize, uint32_t sqeNum)
{
    vixo_test::KernelScript script;
    script.workspaceSize = workspaceSize;
    script.sqeNum = sqeNum;
    vixo_test::SetKernelScript(script);
}
