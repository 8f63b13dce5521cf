/*
 * Loads the plug-in, keeps the function pointers its two kernels registered, and calls them on a
 * node's contexts. The outputs creators come first, since the workspace request works on the size
 * record made by its creator; the blocks built from that record then feed the task requests.
 * Prepare stops there and leaves the outputs alive for the caller, while Run also launches tasks
 * and releases the outputs. Load has to succeed before any kernel call.
 */
#include "runtime_driver.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace vixo_test {

std::string RuntimeDriver::DefaultPluginPath()
{
    const char* dir = std::getenv("VIXO_TEST_LIB_DIR");
    std::string name = "libvixo_rtkernel.so";
    // With the bare name, dlopen looks the library up in its usual search path. An empty variable
    // counts as unset.
    return dir == nullptr || *dir == '\0' ? name : std::string(dir) + "/" + name;
}

const RuntimeDriver& RuntimeDriver::DefaultOrExit()
{
    static RuntimeDriver driver;
    static std::once_flag once;
    std::call_once(once, []() {
        std::string error;
        if (!driver.Load(DefaultPluginPath(), &error)) {
            std::fprintf(stderr, "%s (set VIXO_TEST_LIB_DIR to the folder of libvixo_rtkernel.so)\n", error.c_str());
            std::exit(1);
        }
    });
    return driver;
}

bool RuntimeDriver::Load(const std::string& pluginPath, std::string* error)
{
    // Registrations point into the plug-in, so it is never unloaded.
    void* handle = dlopen(pluginPath.c_str(), RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    if (handle == nullptr) {
        const char* reason = dlerror();
        *error = "cannot load " + pluginPath + ": " + (reason == nullptr ? "unknown" : reason);
        return false;
    }
    for (auto* entry : {&task_, &workspace_}) {
        const char* name = entry == &task_ ? kTaskKernel : kWorkspaceKernel;
        if (!kort_standin::FindKernel(name, entry) || entry->run == nullptr || entry->outputsCreator == nullptr) {
            *error = pluginPath + " is not a kernel plug-in: it registers no kernel " + name;
            return false;
        }
    }
    // Set only after both kernels are found, so after a failed first load Symbol still returns
    // null.
    handle_ = handle;
    return true;
}

void* RuntimeDriver::Symbol(const char* name) const
{
    return handle_ == nullptr ? nullptr : dlsym(handle_, name);
}

uint32_t RuntimeDriver::CreateTaskOutputs(Node& node) const
{
    return task_.outputsCreator(nullptr, node.TaskContext());
}

uint32_t RuntimeDriver::CreateWorkspaceOutputs(Node& node) const
{
    return workspace_.outputsCreator(nullptr, node.WorkspaceContext());
}

uint32_t RuntimeDriver::CalcWorkspace(Node& node) const
{
    return workspace_.run(node.WorkspaceContext());
}

void RuntimeDriver::MakeWorkspaceBlocks(Node& node) const
{
    std::vector<uint64_t> sizes;
    const kort::ContinuousVector* record = node.WorkspaceSizes();
    if (record != nullptr) {
        const uint64_t* elements = static_cast<const uint64_t*>(record->GetData());
        // Bounded by capacity as well: a record that claims 3 elements with room for 2 yields 2
        // blocks. A null record yields an empty list.
        for (uint64_t k = 0; k < record->size && k < record->capacity; ++k) {
            sizes.push_back(elements[k]);
        }
    }
    node.SetWorkspaceBlocks(sizes);
}

uint32_t RuntimeDriver::GenerateTask(Node& node) const
{
    return task_.run(node.TaskContext());
}

bool RuntimeDriver::Prepare(Node& node) const
{
    if (CreateWorkspaceOutputs(node) != 0 || CreateTaskOutputs(node) != 0 || CalcWorkspace(node) != 0) {
        return false;
    }
    MakeWorkspaceBlocks(node);
    return true;
}

RuntimeDriver::RunResult RuntimeDriver::Run(Node& node, size_t executions) const
{
    RunResult result;
    result.createResult = CreateWorkspaceOutputs(node);
    if (result.createResult == 0) {
        result.createResult = CreateTaskOutputs(node);
    }
    if (result.createResult == 0) {
        result.workspaceResult = CalcWorkspace(node);
        if (result.workspaceResult == 0) {
            MakeWorkspaceBlocks(node);
            const kort::ContinuousVector* record = node.WorkspaceSizes();
            const uint64_t* elements = static_cast<const uint64_t*>(record->GetData());
            result.workspaceSizes.assign(elements, elements + record->size);
            // A failing request does not end the loop, so there is one result per execution.
            for (size_t e = 0; e < executions; ++e) {
                result.taskResults.push_back(GenerateTask(node));
            }
        }
    }
    // Reached on failure as well. The sizes were copied above because this drops the record they
    // came from.
    node.ReleaseOutputs();
    return result;
}

}  // namespace vixo_test
