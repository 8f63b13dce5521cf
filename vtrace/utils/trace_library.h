#ifndef VTRACE_UTILS_TRACE_LIBRARY_H
#define VTRACE_UTILS_TRACE_LIBRARY_H

#include "utrace/trace_types.h"

// One row of a symbol table: the name to look up and its address, NULL while unresolved.
typedef struct {
    const char* symbol;
    void* handle;
} SymbolInfo;

extern "C" {
TRACE_EXPORT void* TraceDlopen(const char* path, int32_t mode);
TRACE_EXPORT void* TraceDlsym(void* handle, const char* name);
TRACE_EXPORT int32_t TraceDlclose(void* handle);

// Opens a library with lazy binding; NULL on failure.
TRACE_EXPORT void* TraceOpenLibrary(const char* libPath);
TRACE_EXPORT TraStatus TraceCloseLibrary(void* handle);
// Resolves every named row; an absent symbol keeps its row as it was.
TRACE_EXPORT TraStatus TraceLoadFunc(void* handle, SymbolInfo* symbolInfos, uint32_t symbolNum);
}

#endif
