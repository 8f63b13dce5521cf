// Only in the shared library: its load and unload set the tracing library up and take it down.
// The priority runs the constructor after the runtime's own start-up and before the default-
// priority constructors of the device communication layer; its destructor runs after theirs.
#include "utrace/trace_core.h"

namespace {

__attribute__((constructor(101))) void TraceLoad()
{
    TraceInit();
}

__attribute__((destructor(101))) void TraceUnload()
{
    TraceExit();
}

}  // namespace
