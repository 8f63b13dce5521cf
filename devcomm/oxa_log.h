#ifndef DEVCOMM_OXA_LOG_H
#define DEVCOMM_OXA_LOG_H

// Log records of the device communication layer: module 1, prefix "[file:line][tid:N]>>> ".
// Errors are always written; lower levels only when the logging library's level check allows.

#include "velmarlog/log.h"

#include <sys/syscall.h>
#include <unistd.h>

#define OXA_MODULE_ID 1

namespace Oxa {

constexpr const char* OxaFileName(const char* path)
{
    const char* base = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/') {
            base = p + 1;
        }
    }
    return base;
}

inline int OxaGetTid()
{
    return static_cast<int>(syscall(SYS_gettid));
}

}  // namespace Oxa

#define OXA_LOG(module, level, fmt, ...)                                                              \
    do {                                                                                              \
        if ((level) == DLOG_ERROR || CheckLogLevel(OXA_MODULE_ID, (level)) == 1) {                    \
            DlogRecord((module), (level), "[%s:%d][tid:%d]>>> " fmt, Oxa::OxaFileName(__FILE__),      \
                       __LINE__, Oxa::OxaGetTid(), ##__VA_ARGS__);                                    \
        }                                                                                             \
    } while (0)

#define OXA_LOGD(fmt, ...) OXA_LOG(OXA_MODULE_ID, DLOG_DEBUG, fmt, ##__VA_ARGS__)
#define OXA_LOGI(fmt, ...) OXA_LOG(OXA_MODULE_ID, DLOG_INFO, fmt, ##__VA_ARGS__)
#define OXA_LOGW(fmt, ...) OXA_LOG(OXA_MODULE_ID, DLOG_WARN, fmt, ##__VA_ARGS__)
#define OXA_LOGE(fmt, ...) OXA_LOG(OXA_MODULE_ID, DLOG_ERROR, fmt, ##__VA_ARGS__)
// Info records for the run log.
#define OXA_RUN_LOGI(fmt, ...) OXA_LOG(OXA_MODULE_ID | DLOG_RUN_LOG_FLAG, DLOG_INFO, fmt, ##__VA_ARGS__)

#endif
