#ifndef IMAGE_KERNELS_JPEG_JPEGD_LOG_H
#define IMAGE_KERNELS_JPEG_JPEGD_LOG_H

// Log records of the software JPEG decoder: module 6, tag "JPEGD", the plain prefix for every level
// and the library's one source-name rule. Records below the error level cost one level check when
// disabled; their arguments are not evaluated then.

#include "framework/VixoLog.h"

#define JPEGD_LOG(level, fmt, ...)                                                                             \
    do {                                                                                                       \
        if ((level) >= DLOG_ERROR || CheckLogLevel(::vixo::VIXO_MODULE_ID, (level)) == 1) {                    \
            DlogRecord(::vixo::VIXO_MODULE_ID, (level), VIXO_PLAIN_PREFIX fmt, VIXO_SOURCE_NAME, __LINE__, "JPEGD", \
                       __func__, __LINE__, 2, ##__VA_ARGS__);                                                  \
        }                                                                                                      \
    } while (0)

#define JPEGD_LOGD(fmt, ...) JPEGD_LOG(DLOG_DEBUG, fmt, ##__VA_ARGS__)
#define JPEGD_LOGI(fmt, ...) JPEGD_LOG(DLOG_INFO, fmt, ##__VA_ARGS__)
#define JPEGD_LOGW(fmt, ...) JPEGD_LOG(DLOG_WARN, fmt, ##__VA_ARGS__)
#define JPEGD_LOGE(fmt, ...) JPEGD_LOG(DLOG_ERROR, fmt, ##__VA_ARGS__)

#endif
