#ifndef IMAGE_KERNELS_JPEG_JPEGD_LOG_H
#define IMAGE_KERNELS_JPEG_JPEGD_LOG_H

// Log records of the software JPEG decoder: module 6, tag "JPEGD", the plain prefix for every level.
// Records below the error level cost one level check when disabled; their arguments are not
// evaluated then.

#include "velmarlog/log.h"

namespace vixo {
namespace jpegd {

constexpr int kLogModule = 6;

// Base name of a source path, so records carry "File.cpp" rather than the build's directories.
constexpr const char* SourceBaseName(const char* path)
{
    const char* base = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/') {
            base = p + 1;
        }
    }
    return base;
}

}  // namespace jpegd
}  // namespace vixo

#define JPEGD_LOG(level, fmt, ...)                                                                    \
    do {                                                                                              \
        if ((level) >= DLOG_ERROR || CheckLogLevel(vixo::jpegd::kLogModule, (level)) == 1) {          \
            DlogRecord(vixo::jpegd::kLogModule, (level), "[%s:%d][%s] [%s:%d] [T%d] " fmt,            \
                       vixo::jpegd::SourceBaseName(__FILE__), __LINE__, "JPEGD", __func__, __LINE__, \
                       2, ##__VA_ARGS__);                                                             \
        }                                                                                             \
    } while (0)

#define JPEGD_LOGD(fmt, ...) JPEGD_LOG(DLOG_DEBUG, fmt, ##__VA_ARGS__)
#define JPEGD_LOGI(fmt, ...) JPEGD_LOG(DLOG_INFO, fmt, ##__VA_ARGS__)
#define JPEGD_LOGW(fmt, ...) JPEGD_LOG(DLOG_WARN, fmt, ##__VA_ARGS__)
#define JPEGD_LOGE(fmt, ...) JPEGD_LOG(DLOG_ERROR, fmt, ##__VA_ARGS__)

#endif
