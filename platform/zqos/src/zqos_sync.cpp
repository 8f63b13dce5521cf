// Mutexes, threads and sleeping.
#include "zqos/zqos.h"
#include "zqos/zqos_control.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sched.h>

namespace {

constexpr size_t kMaxSleeps = 100000;

// The environment is read once, at the first use, and only the exact text "1" turns instant
// sleeping on. Later changes to the variable have no effect; SetInstantSleep replaces the value.
std::atomic<bool>& InstantSleep()
{
    static std::atomic<bool> instant{[] {
        const char* text = std::getenv("ZQOS_STANDIN_INSTANT_SLEEP");
        return text != nullptr && std::strcmp(text, "1") == 0;
    }()};
    return instant;
}

// The mutex guards `asked`, which sleeping threads append to while a test reads or clears it.
struct SleepLog {
    std::mutex mutex;
    std::vector<uint32_t> asked;
};

// Never destroyed: threads may still sleep while the process exits.
SleepLog& Log()
{
    static SleepLog* log = new SleepLog();
    return *log;
}

void Record(uint32_t milliSecond)
{
    SleepLog& log = Log();
    std::lock_guard<std::mutex> lock(log.mutex);
    if (log.asked.size() < kMaxSleeps) {
        log.asked.push_back(milliSecond);
    }
}

// Never destroyed, like the sleep log.
struct ThreadAttrLog {
    std::mutex mutex;
    zqThreadAttr last{};
};

ThreadAttrLog& AttrLog()
{
    static ThreadAttrLog* log = new ThreadAttrLog();
    return *log;
}

void RecordThreadAttr(const zqThreadAttr& asked)
{
    ThreadAttrLog& log = AttrLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    log.last = asked;
}

// The pthread attributes of `asked`; an error number, or 0.
int ApplyThreadAttr(const zqThreadAttr& asked, pthread_attr_t* attr)
{
    // Each step runs only if the ones before it succeeded, so the first error number is the one
    // returned.
    int rc = pthread_attr_setdetachstate(attr, asked.detachFlag != 0 ? PTHREAD_CREATE_DETACHED
                                                                     : PTHREAD_CREATE_JOINABLE);
    // By default a new thread inherits its creator's scheduling and the policy and priority in
    // `attr` are ignored; explicit scheduling makes them count.
    if (rc == 0 && (asked.policyFlag != 0 || asked.priorityFlag != 0)) {
        rc = pthread_attr_setinheritsched(attr, PTHREAD_EXPLICIT_SCHED);
    }
    // The policy has to be set before the priority, because glibc checks a priority against the
    // policy already in `attr`. Priority 10 is valid under SCHED_FIFO but is refused under the
    // default SCHED_OTHER, whose range is only 0.
    if (rc == 0 && asked.policyFlag != 0) {
        rc = pthread_attr_setschedpolicy(attr, asked.policy);
    }
    if (rc == 0 && asked.priorityFlag != 0) {
        struct sched_param param = {};
        param.sched_priority = asked.priority;
        rc = pthread_attr_setschedparam(attr, &param);
    }
    if (rc == 0 && asked.stackFlag != 0) {
        rc = pthread_attr_setstacksize(attr, asked.stackSize);
    }
    return rc;
}

}  // namespace

namespace zqos_standin {

zqThreadAttr LastThreadAttr()
{
    ThreadAttrLog& log = AttrLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    return log.last;
}

void SetInstantSleep(bool instant)
{
    InstantSleep().store(instant, std::memory_order_relaxed);
}

std::vector<uint32_t> Sleeps()
{
    SleepLog& log = Log();
    std::lock_guard<std::mutex> lock(log.mutex);
    // The copy is made while the lock is held, so the caller can go through it while other threads
    // keep sleeping.
    return log.asked;
}

void ClearSleeps()
{
    SleepLog& log = Log();
    std::lock_guard<std::mutex> lock(log.mutex);
    log.asked.clear();
}

}  // namespace zqos_standin

extern "C" {

int32_t zqMutexInit(zqMutex_t* mutex)
{
    if (mutex == nullptr) {
        return ZQ_INVALID_PARAM;
    }
    // Default attributes: on Linux the mutex is not recursive, so a thread that locks it twice
    // blocks itself.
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
    // Recorded before anything can fail, so LastThreadAttr also shows the request of a thread that
    // could not be created. Calls with a NULL argument are not recorded.
    RecordThreadAttr(*threadAttr);
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) {
        return ZQ_ERROR;
    }
    int rc = ApplyThreadAttr(*threadAttr, &attr);
    if (rc == 0) {
        // The block is read only during this call, but what pulArg points to must live as long as
        // the new thread uses it.
        rc = pthread_create(threadHandle, &attr, funcBlock->procFunc, funcBlock->pulArg);
    }
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        // pthread functions return their error number and do not set errno, so it is copied there
        // for zqGetErrorCode.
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
    // The thread's return value is dropped. The handle must belong to a joinable thread
    // (detachFlag 0) and can be joined once.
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
    // Linux takes at most 16 bytes with the terminator and refuses longer names, so
    // "background-worker" is cut to "background-work". The zeroed last byte is the terminator.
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
    // Recorded in both modes, so Sleeps also lists real sleeps.
    Record(milliSecond);
    if (InstantSleep().load(std::memory_order_relaxed)) {
        return ZQ_SUCCESS;
    }
    // nanosleep needs the nanoseconds below one second: 2500 ms becomes 2 s and 500000000 ns.
    struct timespec left = {static_cast<time_t>(milliSecond / 1000U),
                            static_cast<long>(milliSecond % 1000U) * 1000000L};
    // When a signal interrupts the sleep, nanosleep writes the time remaining back into `left`, so
    // the next round sleeps only the rest.
    while (nanosleep(&left, &left) != 0) {
        if (errno != EINTR) {
            return ZQ_ERROR;
        }
    }
    return ZQ_SUCCESS;
}

}
