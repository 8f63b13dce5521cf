/*
 * Wraps the platform layer's dynamic loading calls for the tracer. The usual path is to open a
 * library, hand its handle and a table of names to TraceLoadFunc, call through the addresses
 * found, and close the handle; those addresses must not be used after the library is unloaded.
 */
#include "utils/trace_library.h"

#include "utrace/util/trace_log.h"
#include "zqos/zqos.h"

namespace {

constexpr int32_t kLazyBinding = 1;

}  // namespace

void* TraceDlopen(const char* path, int32_t mode)
{
    return zqDlopen(path, mode);
}

void* TraceDlsym(void* handle, const char* name)
{
    return zqDlsym(handle, name);
}

int32_t TraceDlclose(void* handle)
{
    return zqDlclose(handle);
}

void* TraceOpenLibrary(const char* libPath)
{
    if (libPath == nullptr) {
        return nullptr;
    }
    return TraceDlopen(libPath, kLazyBinding);
}

TraStatus TraceCloseLibrary(void* handle)
{
    if (handle == nullptr) {
        return TRACE_INVALID_PARAM;
    }
    return TraceDlclose(handle) == ZQ_SUCCESS ? TRACE_SUCCESS : TRACE_FAILURE;
}

TraStatus TraceLoadFunc(void* handle, SymbolInfo* symbolInfos, uint32_t symbolNum)
{
    if (handle == nullptr || symbolInfos == nullptr || symbolNum == 0) {
        return TRACE_INVALID_PARAM;
    }
    // A row without a name is skipped and an absent symbol only logs a warning, so success does
    // not mean that every row is filled; callers have to check a row's handle before using it.
    for (uint32_t i = 0; i < symbolNum; ++i) {
        if (symbolInfos[i].symbol == nullptr) {
            continue;
        }
        void* address = TraceDlsym(handle, symbolInfos[i].symbol);
        if (address == nullptr) {
            TRACE_LOGW("can not find function\"%s\" symbol.", symbolInfos[i].symbol);
            continue;
        }
        symbolInfos[i].handle = address;
    }
    return TRACE_SUCCESS;
}
