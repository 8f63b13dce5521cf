#include "framework/VixoLog.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <vector>

#include "cbnd/cbnd.h"

namespace vixo {
namespace {

constexpr size_t kReasonMax = 1024;

}  // namespace

int32_t GetTid()
{
    thread_local bool known = false;
    thread_local int32_t tid = 0;
    if (!known) {
        tid = static_cast<int32_t>(syscall(SYS_gettid));
        known = true;
    }
    return tid;
}

void ReportInvalidValue(const std::string& value, const std::string& param, const char* reasonFormat, ...)
{
    char reason[kReasonMax];
    va_list args;
    va_start(args, reasonFormat);
    int count = vsprintf_s(reason, kReasonMax, reasonFormat, args);
    va_end(args);
    if (count > 0) {
        ErrorManager::GetInstance().QRXReportErrMessage("EN0001", {"value", "param", "reason"}, {value, param, reason});
    }
}

void ReportNullArgument(const char* name)
{
    ErrorManager::GetInstance().QRXReportErrMessage("EN0003", {"param"}, {name});
}

}  // namespace vixo
