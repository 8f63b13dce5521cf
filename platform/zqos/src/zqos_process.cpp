// Process identity, local time, dynamic loading and error texts.
#include "zqos/zqos.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

extern "C" {

int32_t zqLocalTimeR(const time_t* timep, struct tm* result)
{
    if (timep == nullptr || result == nullptr) {
        return ZQ_INVALID_PARAM;
    }
    // localtime_r fills the caller's struct, so threads do not share one static result.
    return localtime_r(timep, result) != nullptr ? ZQ_SUCCESS : ZQ_ERROR;
}

void* zqDlopen(const char* fileName, int32_t mode)
{
    // dlopen would take NULL as the main program; here it yields NULL without leaving a text for
    // zqDlerror.
    if (fileName == nullptr) {
        return nullptr;
    }
    return dlopen(fileName, mode);
}

void* zqDlsym(void* handle, const char* funcName)
{
    if (handle == nullptr || funcName == nullptr) {
        return nullptr;
    }
    return dlsym(handle, funcName);
}

int32_t zqDlclose(void* handle)
{
    if (handle == nullptr) {
        return ZQ_INVALID_PARAM;
    }
    return dlclose(handle) == 0 ? ZQ_SUCCESS : ZQ_ERROR;
}

// Reading the text clears it: a second call without a new failure returns NULL.
const char* zqDlerror(void)
{
    return dlerror();
}

int32_t zqGetErrorCode(void)
{
    return errno;
}

char* zqGetErrorStr(int32_t error, char* buf, uint32_t size)
{
    if (buf == nullptr || size == 0) {
        return buf;
    }
    // The GNU form may return a static text instead of filling the buffer.
    const char* text = strerror_r(error, buf, size);
    if (text != buf) {
        // strncpy adds no terminator when the text fills its limit, so the last byte is set
        // separately. A `size` of 1 gives an empty string.
        std::strncpy(buf, text, size - 1);
        buf[size - 1] = '\0';
    }
    return buf;
}

int32_t zqGetPid(void)
{
    return static_cast<int32_t>(getpid());
}

}
