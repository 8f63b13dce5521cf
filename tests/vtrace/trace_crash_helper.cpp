// A program that loads the tracing library and then ends by a signal, for the crash and signal
// tests. Built with frame pointers, so the stack capture can follow its call chain.
//   trace_crash_helper LIBRARY segv     a SIGSEGV 30 calls deep
//   trace_crash_helper LIBRARY counts   SIGQUIT and SIGTRAP to handlers of its own, then abort()
//   trace_crash_helper LIBRARY sigterm  records into two objects, then SIGTERM
#include "utrace/vtrace_api.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <initializer_list>

namespace {

volatile sig_atomic_t g_caught = 0;

void Caught(int)
{
    g_caught = g_caught + 1;
}

__attribute__((noinline)) int Recurse(int depth, volatile int* target)
{
    if (depth == 0) {
        *target = 1;
        return 0;
    }
    return Recurse(depth - 1, target) + 1;
}

template <typename F>
F Symbol(void* lib, const char* name)
{
    return reinterpret_cast<F>(dlsym(lib, name));
}

int Sigterm(void* lib)
{
    auto create = Symbol<TraHandle (*)(TracerType, const char*)>(lib, "VtraceCreate");
    auto submit = Symbol<TraStatus (*)(TraHandle, const void*, uint32_t)>(lib, "VtraceSubmit");
    if (create == nullptr || submit == nullptr) {
        return 3;
    }
    TraHandle h = create(TRACER_TYPE_SCHEDULE, "helper");
    for (const char* r : {"alpha", "beta"}) {
        if (submit(h, r, static_cast<uint32_t>(std::strlen(r))) != 0) {
            return 4;
        }
    }
    raise(SIGTERM);
    return 5;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        return 2;
    }
    const char* mode = argv[2];
    if (std::strcmp(mode, "counts") == 0) {
        // Installed before the library loads, so they are the actions it puts back.
        signal(SIGQUIT, Caught);
        signal(SIGTRAP, Caught);
    }
    void* lib = dlopen(argv[1], RTLD_NOW);
    if (lib == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    if (std::strcmp(mode, "segv") == 0) {
        return Recurse(30, nullptr);
    }
    if (std::strcmp(mode, "counts") == 0) {
        raise(SIGQUIT);
        raise(SIGTRAP);
        if (g_caught != 2) {
            return 6;
        }
        abort();
    }
    if (std::strcmp(mode, "sigterm") == 0) {
        return Sigterm(lib);
    }
    return 2;
}
