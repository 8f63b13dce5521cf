#ifndef VTRACE_UTRACE_UTIL_TRACE_LOG_H
#define VTRACE_UTRACE_UTIL_TRACE_LOG_H

// Log records of the tracing library: module 71, prefix "[file:line](tid:N) ", one line each.
// The level check comes first for every record, errors included. Never used on a signal path.

#include "utils/trace_system.h"
#include "velmarlog/log.h"

#define TRACE_MODULE_ID 71

constexpr const char* TraceFileName(const char* path)
{
    const char* base = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/') {
            base = p + 1;
        }
    }
    return base;
}

#define TRACE_LOG(module, level, fmt, ...)                                                                    \
    do {                                                                                                      \
        if (CheckLogLevelForC(TRACE_MODULE_ID, (level)) == 1) {                                               \
            DlogRecordForC((module), (level), "[%s:%d](tid:%ld) " fmt "\n", TraceFileName(__FILE__), __LINE__, \
                           TraceGetTid(), ##__VA_ARGS__);                                                     \
        }                                                                                                     \
    } while (0)

#define TRACE_LOGD(fmt, ...) TRACE_LOG(TRACE_MODULE_ID, DLOG_DEBUG, fmt, ##__VA_ARGS__)
#define TRACE_LOGI(fmt, ...) TRACE_LOG(TRACE_MODULE_ID, DLOG_INFO, fmt, ##__VA_ARGS__)
#define TRACE_LOGW(fmt, ...) TRACE_LOG(TRACE_MODULE_ID, DLOG_WARN, fmt, ##__VA_ARGS__)
#define TRACE_LOGE(fmt, ...) TRACE_LOG(TRACE_MODULE_ID, DLOG_ERROR, fmt, ##__VA_ARGS__)
// Info records for the run log: start, stop and success messages.
#define TRACE_RUN_LOGI(fmt, ...) TRACE_LOG(TRACE_MODULE_ID | DLOG_RUN_LOG_FLAG, DLOG_INFO, fmt, ##__VA_ARGS__)

#define TRACE_LOG_NULL_PTR(name) TRACE_LOGE("invalid ptr parameter [%s](NULL).", name)

#endif
