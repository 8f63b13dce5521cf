/*
 * Fills one global record at start-up and hands out its fields through plain getters.
 * TraceAttrInit clears the record and asks the driver for the platform; only on the host does it
 * go on to the ids, the time string and the timeout from the environment. On another platform it
 * still returns success, with those fields left zero. The getters take no lock, so TraceAttrInit
 * has to finish before other threads call them.
 */
#include "utrace/trace_attr.h"

#include "utils/trace_system.h"
#include "utrace/trace_driver.h"
#include "utrace/util/trace_log.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kTimeoutEnv = "VELMAR_LOG_DEVICE_FLUSH_TIMEOUT";
constexpr uint32_t kEnvValueLen = 256;

TraceCoreAttr g_traceAttr;

// The platform stays unknown unless the driver starts and answers both the platform and the device
// count query. A failed version query alone keeps the platform and sets version 0, which
// VtraceCheckApiVersion then refuses.
void TraceAttrPlatformInit()
{
    g_traceAttr.platform = TRACE_PLATFORM_UNKNOWN;
    if (TraceDriverInit() != TRACE_SUCCESS) {
        return;
    }
    uint32_t platform = TRACE_PLATFORM_UNKNOWN;
    if (TraceDrvGetPlatformInfo(&platform) != TRACE_SUCCESS) {
        return;
    }
    uint32_t devNum = 0;
    if (TraceDrvGetDevNum(&devNum) != TRACE_SUCCESS) {
        return;
    }
    g_traceAttr.platform = platform;
    if (TraceDrvGetApiVersion(&g_traceAttr.driverVersion) != TRACE_SUCCESS) {
        g_traceAttr.driverVersion = 0;
    }
}

TraStatus TraceAttrIdInit()
{
    g_traceAttr.pid = TraceGetPid();
    const uid_t uid = getuid();
    long bufLen = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it has no fixed limit to report, hence the fallback size.
    std::vector<char> buf(bufLen > 0 ? static_cast<size_t>(bufLen) : 16384U);
    struct passwd entry = {};
    struct passwd* found = nullptr;
    int rc = getpwuid_r(uid, &entry, buf.data(), buf.size(), &found);
    // A uid without a password entry gives rc 0 and a null result, so testing rc alone would miss
    // it.
    if (found == nullptr) {
        TraceErrText err = TraceGetErrText();
        TRACE_LOGE("get uid and gid failed, uid=%u, strerr=%s.", static_cast<unsigned>(uid),
                   rc != 0 ? err.text : "no password entry");
        TRACE_LOGE("init attr id failed.");
        return TRACE_FAILURE;
    }
    // Only numbers are kept, because the strings of entry point into buf, which is freed on
    // return.
    g_traceAttr.uid = entry.pw_uid;
    g_traceAttr.gid = entry.pw_gid;
    g_traceAttr.pgid = static_cast<int32_t>(getpgrp());
    return TRACE_SUCCESS;
}

void TraceAttrEnvInit()
{
    g_traceAttr.envTimeout = 0;
    char value[kEnvValueLen] = {};
    if (secure_getenv(kTimeoutEnv) == nullptr) {
        TRACE_LOGI("doesn't set env, use default timeout=%d.", g_traceAttr.envTimeout);
        return;
    }
    int32_t timeout = -1;
    // Accepts 0 to 180000 inclusive; 180001, or text that fails to convert, leaves the 0 set
    // above.
    if (TraceGetEnvString(kTimeoutEnv, value, sizeof(value)) == TRACE_SUCCESS &&
        TraceStrToInt(value, &timeout) == TRACE_SUCCESS && timeout >= 0 && timeout <= TRACE_TIMEOUT_MAX) {
        g_traceAttr.envTimeout = timeout;
        return;
    }
    TRACE_LOGW("env is invalid, use default timeout=%d.", g_traceAttr.envTimeout);
}

}  // namespace

TraStatus TraceAttrInit(void)
{
    g_traceAttr = TraceCoreAttr{};
    TraceTimeZoneInit();
    TraceAttrPlatformInit();
    if (g_traceAttr.platform != TRACE_PLATFORM_HOST) {
        return TRACE_SUCCESS;
    }
    if (TraceAttrIdInit() != TRACE_SUCCESS) {
        return TRACE_FAILURE;
    }
    TraStatus ret = TimestampToFileStr(GetRealTime(), g_traceAttr.timeStamp, sizeof(g_traceAttr.timeStamp));
    if (ret != TRACE_SUCCESS) {
        TRACE_LOGE("get timestamp string failed, ret=%d.", ret);
        return ret;
    }
    TraceAttrEnvInit();
    TRACE_RUN_LOGI("attr init success, timeout=%d, driver version=%u.", g_traceAttr.envTimeout,
                   g_traceAttr.driverVersion);
    return TRACE_SUCCESS;
}

void TraceAttrExit(void)
{
    (void)TraceDriverExit();
}

bool VtraceCheckSupported(void)
{
    return TraceAttrGetPlatform() == TRACE_PLATFORM_HOST;
}

bool VtraceCheckApiVersion(void)
{
    // Strictly newer: 0x72315 itself is refused, 0x72316 passes.
    return TraceAttrGetApiVersion() > TRACE_MIN_API_VERSION;
}

int32_t TraceAttrGetPid(void)
{
    return g_traceAttr.pid;
}

int32_t TraceAttrGetPgid(void)
{
    return g_traceAttr.pgid;
}

uint32_t TraceAttrGetUid(void)
{
    return g_traceAttr.uid;
}

uint32_t TraceAttrGetGid(void)
{
    return g_traceAttr.gid;
}

const char* TraceAttrGetTime(void)
{
    // Points into the global record, so another TraceAttrInit would rewrite the text under the
    // caller.
    return g_traceAttr.timeStamp;
}

int32_t TraceGetTimeout(void)
{
    return g_traceAttr.envTimeout;
}

uint32_t TraceAttrGetPlatform(void)
{
    return g_traceAttr.platform;
}

uint32_t TraceAttrGetApiVersion(void)
{
    return g_traceAttr.driverVersion;
}
