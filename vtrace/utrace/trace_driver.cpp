/*
 * Opens the driver library at run time and forwards three queries to it through a table of
 * resolved symbols. TraceDriverInit fills the table, the query functions reach their row through
 * CallDriver, and TraceDriverExit closes the library and clears the rows. The handle and the table
 * are globals with no lock here, so init and exit must not overlap a query.
 */
#include "utrace/trace_driver.h"

#include "utils/trace_library.h"
#include "utrace/util/trace_log.h"
#include "velmar_hal/driver.h"
#include "zqos/zqos.h"

namespace {

// The driver's own function type: a call through any other type is undefined.
typedef drvError_t (*DrvQueryFunc)(uint32_t* out);

// These values index g_drvFuncInfo, so both must keep the same order; DRV_FUNC_NUM is the row
// count.
enum DriverFunc { DRV_GET_PLATFORM_INFO = 0, DRV_GET_DEV_NUM, HAL_GET_API_VERSION, DRV_FUNC_NUM };

SymbolInfo g_drvFuncInfo[DRV_FUNC_NUM] = {
    {"drvGetPlatformInfo", nullptr},
    {"drvGetDevNum", nullptr},
    {"halGetAPIVersion", nullptr},
};

void* g_libHandle = nullptr;

const char* DlErrorText()
{
    const char* text = zqDlerror();
    return text != nullptr ? text : "unknown";
}

// Calls one resolved driver function; `failure` is the record for a non-zero driver result.
TraStatus CallDriver(DriverFunc which, uint32_t* out, const char* failure, bool quietNotSupported)
{
    // Null before a successful init and after the exit; the query then fails and leaves `out`
    // untouched.
    auto func = reinterpret_cast<DrvQueryFunc>(g_drvFuncInfo[which].handle);
    if (func == nullptr) {
        TRACE_LOGE("can not find function\"%s\".", g_drvFuncInfo[which].symbol);
        return TRACE_FAILURE;
    }
    const auto drvErr = static_cast<int32_t>(func(out));
    if (drvErr == 0) {
        return TRACE_SUCCESS;
    }
    // Only the log record is dropped for an unsupported query; the caller still gets
    // TRACE_FAILURE.
    if (!(quietNotSupported && drvErr == TRACE_DRV_ERROR_NOT_SUPPORT)) {
        TRACE_LOGE("%s, drvErr=%d.", failure, drvErr);
    }
    return TRACE_FAILURE;
}

}  // namespace

TraStatus TraceDriverInit(void)
{
    for (SymbolInfo& row : g_drvFuncInfo) {
        row.handle = nullptr;
    }
    // A library that is still open is reused, so a repeated init does not open it twice.
    if (g_libHandle == nullptr) {
        g_libHandle = TraceOpenLibrary(TRACE_DRIVER_LIBRARY);
    }
    if (g_libHandle == nullptr) {
        TRACE_LOGE("dlopen library %s failed, strerr=%s.", TRACE_DRIVER_LIBRARY, DlErrorText());
        return TRACE_FAILURE;
    }
    TraStatus ret = TraceLoadFunc(g_libHandle, g_drvFuncInfo, DRV_FUNC_NUM);
    if (ret != TRACE_SUCCESS) {
        TRACE_LOGE("load function symbol failed, ret=%d.", ret);
        return TRACE_FAILURE;
    }
    return TRACE_SUCCESS;
}

TraStatus TraceDriverExit(void)
{
    if (g_libHandle == nullptr) {
        return TRACE_SUCCESS;
    }
    TraStatus ret = TraceCloseLibrary(g_libHandle);
    if (ret != TRACE_SUCCESS) {
        TRACE_LOGW("dlclose library %s failed, strerr=%s.", TRACE_DRIVER_LIBRARY, DlErrorText());
    }
    // Forgotten even when the close failed, together with the symbol addresses, so no later query
    // can call into a library that may be gone.
    g_libHandle = nullptr;
    for (SymbolInfo& row : g_drvFuncInfo) {
        row.handle = nullptr;
    }
    return ret;
}

TraStatus TraceDrvGetPlatformInfo(uint32_t* info)
{
    return CallDriver(DRV_GET_PLATFORM_INFO, info, "get platform info failed", false);
}

TraStatus TraceDrvGetDevNum(uint32_t* num)
{
    return CallDriver(DRV_GET_DEV_NUM, num, "get device num failed", true);
}

TraStatus TraceDrvGetApiVersion(uint32_t* version)
{
    return CallDriver(HAL_GET_API_VERSION, version, "get api version failed", false);
}
