// Mutexes, threads and sleeping.
#include "zqos/zqos.h"

#include <cerrno>
#include <cstring>

extern "C" {

int32_t zqMutexInit(zqMutex_t* mutex)
{
    if (mutex == nullptr) {
        return ZQ_INVALID_PARAM;
    }
    return pthread_mutex_init(mutex, nullptr) == 0 ? ZQ_SUCCESS : ZQ_ERROR;
}

int32_t zqMutexDestroy(zqMutex_t* mutex)
{
    if (mutex == nullptr) {
        return ZQ_INVALID_PARAM;
    }
    return pthread_mutex_destroy(mutex) == 0 ? ZQ_SUCCESS : ZQ_ERROR;
}

int32_t zqMutexLock(zqMutex_t* mutex)
{
    if (mutex == nullptr) {
        return ZQ_INVALID_PARAM;
    }
    return pthread_mutex_lock(mutex) == 0 ? ZQ_SUCCESS : ZQ_ERROR;
}

int32_t zqMutexUnLock(zqMutex_t* mutex)
{
    if (mutex == nullptr) {
        return ZQ_INVALID_PARAM;
    }
    return pthread_mutex_unlock(mutex) == 0 ? ZQ_SUCCESS : ZQ_ERROR;
}

int32_t zqCreateTaskWithThreadAttr(zqThread* threadHandle, const zqUserBlock_t* funcBlock,
                                   const zqThreadAttr* threadAttr)
{
    if (threadHandle == nullptr || funcBlock == nullptr || funcBlock->procFunc == nullptr ||
        threadAttr == nullptr) {
        return ZQ_INVALID_PARAM;
    }
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) {
        return ZQ_ERROR;
    }
    int rc = pthread_attr_setdetachstate(&attr, threadAttr->detachFlag != 0 ? PTHREAD_CREATE_DETACHED
                                                                            : PTHREAD_CREATE_JOINABLE);
    if (rc == 0 && threadAttr->stackSize != 0) {
        rc = pthread_attr_setstacksize(&attr, threadAttr->stackSize);
    }
    if (rc == 0) {
        rc = pthread_create(threadHandle, &attr, funcBlock->procFunc, funcBlock->pulArg);
    }
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        errno = rc;
        return ZQ_ERROR;
    }
    return ZQ_SUCCESS;
}

int32_t zqJoinTask(zqThread* threadHandle)
{
    if (threadHandle == nullptr) {
        return ZQ_INVALID_PARAM;
    }
    int rc = pthread_join(*threadHandle, nullptr);
    if (rc != 0) {
        errno = rc;
        return ZQ_ERROR;
    }
    return ZQ_SUCCESS;
}

int32_t zqSetCurrentThreadName(const char* name)
{
    if (name == nullptr) {
        return ZQ_INVALID_PARAM;
    }
    char shortName[16] = {};
    std::strncpy(shortName, name, sizeof(shortName) - 1);
    int rc = pthread_setname_np(pthread_self(), shortName);
    if (rc != 0) {
        errno = rc;
        return ZQ_ERROR;
    }
    return ZQ_SUCCESS;
}

int32_t zqSleep(uint32_t milliSecond)
{
    struct timespec left = {static_cast<time_t>(milliSecond / 1000U),
                            static_cast<long>(milliSecond % 1000U) * 1000000L};
    while (nanosleep(&left, &left) != 0) {
        if (errno != EINTR) {
            return ZQ_ERROR;
        }
    }
    return ZQ_SUCCESS;
}

}
