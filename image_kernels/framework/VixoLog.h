#ifndef VIXO_FRAMEWORK_VIXO_LOG_H
#define VIXO_FRAMEWORK_VIXO_LOG_H

// Log records and error reports of the image kernels. Every record is one DlogRecord call whose
// format is a fixed prefix followed by the event text; debug, info and warning records are written
// only when the logging library enables them, and their arguments are not evaluated otherwise.
// The report macros write the error record and then report to the host's error manager.

#include <cstddef>
#include <cstdint>
#include <string>

#include "cbnd/cbnd.h"
#include "error_manager/error_manager.h"
#include "framework/VixoExport.h"
#include "velmarlog/log.h"

namespace vixo {

constexpr int VIXO_MODULE_ID = 6;
constexpr uint32_t VIXO_ERR_INNER = 0xA0078015U;
constexpr uint32_t VIXO_ERR_INVALID_VALUE = 0xA0078003U;
constexpr uint32_t VIXO_ERR_NULL_ARG = 0xA0078006U;

// Kernel thread id of the calling thread, asked of the kernel once per thread.
int32_t GetTid();

// Room for the reason of an invalid-value report, its final NUL included.
constexpr size_t VIXO_REASON_MAX = 1024;

// The error-manager halves of the invalid-value and null-argument reports.
void ReportInvalidValue(const std::string& value, const std::string& param, const char* reason);
void ReportNullArgument(const char* name);

namespace detail {

// Base name of a source path without directories and extension, made at compile time.
template <size_t N>
struct SourceName {
    char text[N] = {};
    constexpr explicit SourceName(const char (&path)[N])
    {
        size_t start = 0;
        for (size_t i = 0; i + 1 < N; ++i) {
            if (path[i] == '/') {
                start = i + 1;
            }
        }
        size_t end = N - 1;
        for (size_t i = start; i + 1 < N; ++i) {
            if (path[i] == '.') {
                end = i;
            }
        }
        for (size_t i = start; i < end; ++i) {
            text[i - start] = path[i];
        }
    }
};

}  // namespace detail
}  // namespace vixo

#define VIXO_SOURCE_NAME                                                                          \
    ([]() -> const char* {                                                                        \
        static constexpr ::vixo::detail::SourceName<sizeof(__FILE__)> vixoSourceName(__FILE__); \
        return vixoSourceName.text;                                                               \
    }())

#define VIXO_PLAIN_PREFIX "[%s:%d][%s] [%s:%d] [T%d] "
#define VIXO_ERROR_PREFIX "[%s:%d][%s] [%s:%d] [tid:%d] Error 0x%x: "

// A record with the plain prefix, written unconditionally.
#define VIXO_LOG_PLAIN_RECORD(level, fmt, ...)                                                                  \
    DlogRecord(::vixo::VIXO_MODULE_ID, level, VIXO_PLAIN_PREFIX fmt, VIXO_SOURCE_NAME, __LINE__, "VIXO", __func__, \
               __LINE__, 2, ##__VA_ARGS__)

#define VIXO_LOG_GUARDED(level, fmt, ...)                                   \
    do {                                                                    \
        if (CheckLogLevel(::vixo::VIXO_MODULE_ID, level) == 1) {            \
            VIXO_LOG_PLAIN_RECORD(level, fmt, ##__VA_ARGS__);               \
        }                                                                   \
    } while (0)

#define VIXO_LOGD(fmt, ...) VIXO_LOG_GUARDED(DLOG_DEBUG, fmt, ##__VA_ARGS__)
#define VIXO_LOGI(fmt, ...) VIXO_LOG_GUARDED(DLOG_INFO, fmt, ##__VA_ARGS__)
#define VIXO_LOGW(fmt, ...) VIXO_LOG_GUARDED(DLOG_WARN, fmt, ##__VA_ARGS__)

// An error record with its error code.
#define VIXO_LOGE(code, fmt, ...)                                                                              \
    DlogRecord(::vixo::VIXO_MODULE_ID, DLOG_ERROR, VIXO_ERROR_PREFIX fmt, VIXO_SOURCE_NAME, __LINE__, "VIXO",   \
               __func__, __LINE__, ::vixo::GetTid(), static_cast<unsigned int>(code), ##__VA_ARGS__)

// Inner-error report: error record with the internal-failure code, then "EN9999".
#define VIXO_REPORT_INNER_ERR(fmt, ...)                                                                    \
    do {                                                                                                   \
        VIXO_LOGE(::vixo::VIXO_ERR_INNER, fmt, ##__VA_ARGS__);                                             \
        error_message::ReportInnerError(VIXO_SOURCE_NAME, __func__, __LINE__, "EN9999", fmt, ##__VA_ARGS__); \
    } while (0)

// Invalid-value report: param and value text name what was refused, the reason says why. The reason
// is formatted again on its own, and a reason that formats to nothing (or too much) is not reported.
#define VIXO_REPORT_INVALID_VALUE(param, valueText, reasonFmt, ...)                                          \
    do {                                                                                                     \
        const std::string vixoValueText = (valueText);                                                       \
        const std::string vixoParamName = (param);                                                           \
        VIXO_LOGE(::vixo::VIXO_ERR_INVALID_VALUE, "value [%s] for [%s] is invalid. " reasonFmt,              \
                  vixoValueText.c_str(), vixoParamName.c_str(), ##__VA_ARGS__);                              \
        char vixoReason[::vixo::VIXO_REASON_MAX];                                                            \
        if (sprintf_s(vixoReason, sizeof(vixoReason), reasonFmt, ##__VA_ARGS__) > 0) {                       \
            ::vixo::ReportInvalidValue(vixoValueText, vixoParamName, vixoReason);                            \
        }                                                                                                    \
    } while (0)

// Null-argument report for the argument `name` (a C string).
#define VIXO_REPORT_NULL_ARG(name)                                                          \
    do {                                                                                    \
        const char* vixoArgName = (name);                                                   \
        VIXO_LOG_PLAIN_RECORD(DLOG_ERROR, "Argument [%s] must not be null.", vixoArgName);  \
        VIXO_LOGE(::vixo::VIXO_ERR_NULL_ARG, "param[%s] is nullptr", vixoArgName);          \
        ::vixo::ReportNullArgument(vixoArgName);                                            \
    } while (0)

#endif
