/*
 * Passes refusals to the error manager and caches each thread's kernel id in thread-local storage,
 * so later records need no system call.
 */
#include "framework/VixoLog.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <vector>

namespace vixo {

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

void ReportInvalidValue(const std::string& value, const std::string& param, const char* reason)
{
    // Names and values pair up by position, so both lists must keep one order.
    ErrorManager::GetInstance().QRXReportErrMessage("EN0001", {"value", "param", "reason"}, {value, param, reason});
}

void ReportNullArgument(const char* name)
{
    ErrorManager::GetInstance().QRXReportErrMessage("EN0003", {"param"}, {name});
}

}  // namespace vixo
