#ifndef VIXO_TEST_SUPPORT_TEST_KERNELS_H
#define VIXO_TEST_SUPPORT_TEST_KERNELS_H

// A scripted kernel registered in the plug-in's registry under test-only op types, so tests, the
// example host and the benchmarks can drive the request road without a real operation.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vixo_test {

// Scripted kernel; behaviour from the current script.
constexpr const char* kScriptedOp = "VixoTestScripted";
// The same kernel under a name that differs from a JPEG op type only in letter case.
constexpr const char* kCaseVariantJpegOp = "decodejpeg";

struct KernelScript {
    uint32_t buildArgsResult = 0;
    uint32_t cmdlistResult = 0;
    uint32_t workspaceResult = 0;
    bool writeWorkspaceSize = true;
    uint64_t workspaceSize = 0;
    uint32_t sqeNum = 1;               // task count the kernel leaves in the request record
    bool buildThroughExecutor = true;  // CreateTlvListForOpKernel into the task area
    uint32_t workspaceBlocksToRead = 0;  // GetWorkSpaceMem and GetWorkSpaceMemSize(0 .. n-1) during BuildVixoArgs
    bool throwInBuildArgs = false;
    bool observe = true;  // keep what the kernel saw (off for benchmarks)
};

struct KernelSeen {
    size_t objectsMade = 0;
    std::string opType;
    std::vector<void*> ioAddrs;
    std::vector<uint32_t> workspaceResults;
    std::vector<void*> workspaceAddrs;
    std::vector<uint32_t> workspaceSizeResults;
    std::vector<size_t> workspaceSizes;
    bool sqeAreaCleared = false;
    void* sqePtr = nullptr;
    uint32_t sqeSize = 0;
    uint32_t sqeNum = 0;
    void* argsPtr = nullptr;
    uint32_t argsSize = 0;
};

// Registers the test kernels in the plug-in's registry, once per process.
void RegisterTestKernels();
void SetKernelScript(const KernelScript& script);
KernelSeen LastSeen();
void ClearSeen();

}  // namespace vixo_test

#endif
