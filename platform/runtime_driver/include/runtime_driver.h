#ifndef VIXO_RUNTIME_DRIVER_RUNTIME_DRIVER_H
#define VIXO_RUNTIME_DRIVER_RUNTIME_DRIVER_H

// Plays the host runtime: loads a kernel plug-in, finds its two host kernels by name and runs nodes
// in the runtime's order (outputs creators, workspace request, workspace blocks made from the sizes,
// task requests, deleters).

#include <cstdint>
#include <string>
#include <vector>

#include "graph_standin/runtime_control.h"
#include "node_builder.h"

namespace vixo_test {

constexpr const char* kWorkspaceKernel = "CalcVixoWorkSpaceSize";
constexpr const char* kTaskKernel = "GenerateSqeAndLaunchTask";

class RuntimeDriver {
public:
    // $VIXO_TEST_LIB_DIR/libvixo_rtkernel.so, or the bare name when the variable is not set.
    static std::string DefaultPluginPath();

    // Loads the plug-in (it stays loaded) and finds both kernels; false with a reason otherwise.
    bool Load(const std::string& pluginPath, std::string* error);
    // One driver over the default plug-in, loaded on first use; ends the process when it cannot load
    // (for programs without a test framework to report to, such as the benchmarks).
    static const RuntimeDriver& DefaultOrExit();
    // A symbol of the loaded plug-in (or of what it loaded), or null.
    void* Symbol(const char* name) const;

    uint32_t CreateTaskOutputs(Node& node) const;
    uint32_t CreateWorkspaceOutputs(Node& node) const;
    uint32_t CalcWorkspace(Node& node) const;
    // Workspace blocks as the runtime makes them from the size record's elements in use.
    void MakeWorkspaceBlocks(Node& node) const;
    uint32_t GenerateTask(Node& node) const;
    // Outputs creators, workspace request and workspace blocks: a node ready for task requests.
    bool Prepare(Node& node) const;

    struct RunResult {
        uint32_t createResult = 0;     // first failing outputs creator, else 0
        uint32_t workspaceResult = 0;
        std::vector<uint64_t> workspaceSizes;
        std::vector<uint32_t> taskResults;  // one per execution
    };
    // The whole road for one node; stops after a failing creator or workspace request.
    RunResult Run(Node& node, size_t executions = 1) const;

private:
    kort_standin::KernelFuncs task_;
    kort_standin::KernelFuncs workspace_;
    void* handle_ = nullptr;
};

}  // namespace vixo_test

#endif
