#ifndef ERROR_MANAGER_ERROR_MANAGER_H
#define ERROR_MANAGER_ERROR_MANAGER_H

#include <cstdint>
#include <string>
#include <vector>

// The host's error manager: user-facing error reports with a code and parallel keys and values.
class ErrorManager {
public:
    static ErrorManager& GetInstance();
    int QRXReportErrMessage(std::string errorCode, const std::vector<std::string>& keys,
                            const std::vector<std::string>& values);

private:
    ErrorManager() = default;
};

namespace error_message {

// Records an internal error found at file/function/line, with a printf-style text.
int ReportInnerError(const char* fileName, const char* funcName, uint32_t line, std::string errorCode,
                     const char* format, ...) __attribute__((format(printf, 5, 6)));

}  // namespace error_message

#endif
