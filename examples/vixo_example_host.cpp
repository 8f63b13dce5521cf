// Plays the host runtime: loads the kernel plug-in named on the command line (and nothing else: the
// host links no kernels of its own), builds one node from the command line, and runs the workspace
// request and the task requests in the runtime's order, printing what happened.

#include <algorithm>
#include <cstdio>
#include <optional>

#include "host_options.h"
#include "host_report.h"
#include "host_trace.h"
#include "host_trace_device.h"
#include "mpi_standin/mpi_control.h"
#include "runtime_driver.h"
#include "velmarlog/log.h"
#include "velmarlog/log_control.h"

namespace {

// Reports a failure that comes before any request has run. Returning 2 lets main pass it on as the
// exit code, the same one as for bad options, while 1 stands for a failed request or device trace.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "vixo_example_host: %s\n", message.c_str());
    return 2;
}

// The test plug-in's scripting entry, for --test-workspace and --test-tasks.
using TestKernelScript = void (*)(uint64_t workspaceSize, uint32_t sqeNum);
constexpr const char* kTestKernelScript = "VixoTestKernelScript";

}  // namespace

int main(int argc, char** argv)
{
    vixo_example::HostOptions options;
    std::string error;
    if (!vixo_example::ParseOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "%s\n%s", error.c_str(), vixo_example::Usage(argv[0]).c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(vixo_example::Usage(argv[0]).c_str(), stdout);
        return 0;
    }
    // The log and the printed requests share this one level, so PrintRequest is told the same
    // threshold that was set for logging.
    const int minLevel = options.debug ? DLOG_DEBUG : DLOG_WARN;
    velmarlog::SetEnabledLevel(minLevel);

    vixo_test::RuntimeDriver driver;
    if (!driver.Load(options.plugin, &error)) {
        return Fail(error);
    }
    if (options.scriptTestKernel) {
        // The lookup goes by name alone, so the plug-in's function must have exactly the signature
        // of TestKernelScript. The null test catches a missing symbol, not a different signature.
        auto script = reinterpret_cast<TestKernelScript>(driver.Symbol(kTestKernelScript));
        if (script == nullptr) {
            return Fail(options.plugin + " has no test kernels to script (" + kTestKernelScript + ")");
        }
        // The kernel script gets the full count and ScriptBuild the capped one: testTasks 12 gives
        // 12 and 10, testTasks 4 gives 4 and 4.
        script(options.testWorkspace, options.testTasks);
        // The node's task area holds 10 descriptors; a larger count is left for the launch to refuse.
        mpi_standin::ScriptBuild({0, std::min(options.testTasks, 10U), {}});
    }
    vixo_example::HostNode host;
    if (!vixo_example::BuildNode(options, &host, &error)) {
        return Fail(error);
    }
    vixo_test::Node* node = host.node.get();
    std::printf("node %s: %zu input(s), %zu output(s), %zu attribute(s), %s\n", options.opType.c_str(),
                options.inputs.size(), options.outputs.size(), options.attrs.size(),
                options.stream ? "with a stream" : "without a stream");
    vixo_example::HostTrace trace(options.opType);
    std::optional<vixo_example::DeviceTraceRun> device;
    // Device 0 is a valid choice, so a negative id means no trace device and leaves the optional
    // empty.
    if (options.traceDevice >= 0) {
        device.emplace(options.traceDevice);
    }

    vixo_example::StartRequest();
    // The task outputs are created only after the workspace outputs succeeded, so created holds
    // the first failing result, or 0.
    uint32_t created = driver.CreateWorkspaceOutputs(*node);
    if (created == 0) {
        created = driver.CreateTaskOutputs(*node);
    }
    // Traced before the result is tested, so that a failed request is recorded too.
    trace.Request(0, 0, created);
    if (created != 0) {
        vixo_example::PrintRequest("outputs creators", created, minLevel);
        return 1;
    }

    vixo_example::StartRequest();
    uint32_t result = driver.CalcWorkspace(*node);
    vixo_example::PrintRequest("workspace request", result, minLevel);
    trace.Request(1, 0, result);
    if (result != 0) {
        return 1;
    }
    // The blocks come from the sizes the workspace request left in the node, so this has to follow
    // a successful CalcWorkspace and precede the first task request.
    driver.MakeWorkspaceBlocks(*node);
    const auto* sizes = node->WorkspaceSizes();
    const auto* elements = static_cast<const uint64_t*>(sizes->GetData());
    if (sizes->size == 0) {
        std::printf("  workspace: none\n");
    }
    for (uint64_t k = 0; k < sizes->size; ++k) {
        std::printf("  workspace block %lu: %lu bytes\n", static_cast<unsigned long>(k),
                    static_cast<unsigned long>(elements[k]));
    }

    int status = 0;
    // Each run reuses the same node and its workspace blocks. A failing run does not stop the
    // later ones.
    for (uint64_t run = 1; run <= options.runs; ++run) {
        vixo_example::StartRequest();
        result = driver.GenerateTask(*node);
        vixo_example::PrintRequest("task request " + std::to_string(run), result, minLevel);
        trace.Request(2, static_cast<uint32_t>(run), result);
        // A failure sticks: results 0, 5, 0 give status 0, 1, 1.
        status = result == 0 ? status : 1;
    }
    node->ReleaseOutputs();
    // A trace that did not reach its files fails the whole run, even when each task request
    // succeeded.
    if (device && !device->Finish()) {
        status = 1;
    }
    return status;
}
