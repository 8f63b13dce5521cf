#include "utrace/trace_client/trace_thread.h"

#include <atomic>
#include <new>

#include <pthread.h>

#include "cbnd/cbnd.h"
#include "utils/trace_lock.h"
#include "utils/trace_system.h"
#include "utrace/util/trace_log.h"

namespace {

constexpr uint32_t kRecvThreadStack = 128 * 1024;

typedef struct {
    // Set once the thread is told to stop: ends a hello the device never finishes.
    std::atomic<bool> stopAsked;
    zqThread tid;
    int32_t pid;
    int8_t threadStatus;
    bool exited;     // the thread body has returned
    bool unloading;  // the library unloads: the thread drains its device briefly and ends
    TraceThreadArgs args;
    zqUserBlock_t block;
} ThreadInfo;

ThreadInfo** g_traceThread = nullptr;
// Set by the pool's exit: no thread is made after it has begun to stop and join them.
bool g_closing = false;
// Never destroyed: a start, stop or status query after the client's exit still takes it safely.
TraceLock g_traceThreadMutex = PTHREAD_MUTEX_INITIALIZER;

struct DevLock {
    TraceLock lock = PTHREAD_MUTEX_INITIALIZER;
};
// One per device, never destroyed either.
DevLock g_devLocks[TRACE_MAX_DEV_NUM];

// A forked child has only the thread that forked: the table mutex is taken around fork(), and the
// device locks, which a start in another thread may hold while it joins, are made anew in the
// child, whose unload then takes them (it joins none of the parent's threads).
void ForkPrepare()
{
    (void)TraceLockGet(&g_traceThreadMutex);
}

void ForkParent()
{
    (void)TraceLockRelease(&g_traceThreadMutex);
}

void ForkChild()
{
    for (DevLock& device : g_devLocks) {
        (void)TraceLockInit(&device.lock);
    }
    (void)TraceLockRelease(&g_traceThreadMutex);
}

void InstallForkHandlers()
{
    int ret = pthread_atfork(ForkPrepare, ForkParent, ForkChild);
    if (ret != 0) {
        TRACE_LOGE("register fork handlers failed, ret=%d.", ret);
    }
}

// Joinable, the creator's scheduling, a stack of its own size.
zqThreadAttr RecvThreadAttr()
{
    zqThreadAttr attr = {};
    attr.detachFlag = 0;
    attr.priorityFlag = 0;
    attr.priority = 0;
    attr.policyFlag = 0;
    attr.policy = 0;
    attr.stackFlag = 1;
    attr.stackSize = kRecvThreadStack;
    return attr;
}

bool ValidDevId(int32_t devId)
{
    return devId >= 0 && devId < TRACE_MAX_DEV_NUM;
}

// The record of a valid device id, whichever process made it; call under the table mutex.
ThreadInfo* AnyRecordOf(int32_t devId)
{
    return g_traceThread == nullptr || !ValidDevId(devId) ? nullptr : g_traceThread[devId];
}

// The record of a thread this process made; call under the table mutex. A process made by fork
// has none of its parent's threads: the records it inherited stand for nothing it may stop, wait
// for or report, and only its join frees them.
ThreadInfo* RecordOf(int32_t devId)
{
    ThreadInfo* info = AnyRecordOf(devId);
    return info != nullptr && info->pid == TraceGetPid() ? info : nullptr;
}

// Takes the record out of the table; call under the table mutex.
ThreadInfo* TakeRecord(int32_t devId)
{
    ThreadInfo* info = AnyRecordOf(devId);
    if (info != nullptr) {
        g_traceThread[devId] = nullptr;
    }
    return info;
}

}  // namespace

TraStatus VtraceThreadPoolInit(void)
{
    static pthread_once_t once = PTHREAD_ONCE_INIT;
    (void)pthread_once(&once, InstallForkHandlers);
    TraceLockGuard guard(&g_traceThreadMutex);
    if (g_traceThread != nullptr) {
        return TRACE_SUCCESS;
    }
    g_traceThread = static_cast<ThreadInfo**>(TraceMalloc(sizeof(ThreadInfo*) * TRACE_MAX_DEV_NUM));
    if (g_traceThread == nullptr) {
        TRACE_LOGE("malloc thread pool failed.");
        return TRACE_FAILURE;
    }
    g_closing = false;
    return TRACE_SUCCESS;
}

void VtraceThreadPoolExit(ThreadStopFunc func)
{
    {
        // Every thread is marked before any device lock is taken: a restart may hold one while it
        // joins a stopped thread whose device keeps sending, and that thread then winds down
        // within its drain instead of holding the unload up until the device goes quiet.
        TraceLockGuard guard(&g_traceThreadMutex);
        g_closing = true;
        for (int32_t devId = 0; devId < TRACE_MAX_DEV_NUM; ++devId) {
            ThreadInfo* info = RecordOf(devId);
            if (info != nullptr) {
                info->unloading = true;
            }
        }
    }
    for (int32_t devId = 0; devId < TRACE_MAX_DEV_NUM; ++devId) {
        VtraceThreadDevGuard device(devId);
        VtraceThreadRelease(devId, func, false);
    }
    for (int32_t devId = 0; devId < TRACE_MAX_DEV_NUM; ++devId) {
        VtraceThreadDevGuard device(devId);
        VtraceThreadJoinTask(devId);
    }
    TraceLockGuard guard(&g_traceThreadMutex);
    TraceFree(g_traceThread);
    g_traceThread = nullptr;
}

void VtraceThreadDevLock(int32_t devId)
{
    if (ValidDevId(devId)) {
        (void)TraceLockGet(&g_devLocks[devId].lock);
    }
}

void VtraceThreadDevUnLock(int32_t devId)
{
    if (ValidDevId(devId)) {
        (void)TraceLockRelease(&g_devLocks[devId].lock);
    }
}

TraStatus VtraceThreadCreate(int32_t devId, const TraceThreadArgs* args, ThreadRunFunc func)
{
    if (!ValidDevId(devId)) {
        TRACE_LOGE("create thread failed, invaild devId=%d.", devId);
        return TRACE_FAILURE;
    }
    if (args == nullptr || func == nullptr) {
        TRACE_LOGE("create thread failed, thread args is null.");
        return TRACE_FAILURE;
    }
    void* memory = TraceMalloc(sizeof(ThreadInfo));
    ThreadInfo* info = memory != nullptr ? new (memory) ThreadInfo() : nullptr;
    if (info == nullptr) {
        TRACE_LOGE("malloc failed, can not create vtrace recv thread");
        return TRACE_FAILURE;
    }
    TraceLockGuard guard(&g_traceThreadMutex);
    if (g_traceThread == nullptr || g_closing) {
        TRACE_LOGE("create thread failed, thread pool is not initialised or is closing.");
        TraceFree(info);
        return TRACE_FAILURE;
    }
    if (g_traceThread[devId] != nullptr) {
        TRACE_LOGE("log recv thread has bean started, devId=%d.", devId);
        TraceFree(info);
        return TRACE_FAILURE;
    }
    int32_t ret = memcpy_s(&info->args, sizeof(info->args), args, sizeof(*args));
    if (ret != 0) {
        TraceErrText err = TraceGetErrText();
        TRACE_LOGE("copy data failed, strerr=%s.", err.text);
    }
    info->pid = TraceGetPid();
    info->block.procFunc = func;
    info->block.pulArg = &info->args;
    // Running before the thread exists: a stop right after this start finds it and sends the end.
    info->threadStatus = TRACE_THREAD_RUNNING;
    g_traceThread[devId] = info;
    const zqThreadAttr attr = RecvThreadAttr();
    ret = TraceCreateTaskWithThreadAttr(&info->tid, &info->block, &attr);
    if (ret != 0) {
        g_traceThread[devId] = nullptr;
        TraceFree(info);
        return TRACE_FAILURE;
    }
    return TRACE_SUCCESS;
}

void VtraceThreadRelease(int32_t devId, ThreadStopFunc func, bool sync)
{
    bool sendStop = false;
    {
        TraceLockGuard guard(&g_traceThreadMutex);
        ThreadInfo* info = RecordOf(devId);
        if (info == nullptr) {
            return;
        }
        // A thread that ended by itself has no device stream left to end.
        sendStop = func != nullptr && info->threadStatus != TRACE_THREAD_STOPPING && !info->exited;
        if (sendStop) {
            // Release, paired with the hello's acquire load: set before the end message goes.
            info->stopAsked.store(true, std::memory_order_release);
        }
    }
    if (sendStop) {
        (void)func(devId);
        VtraceThreadSetStatus(devId, TRACE_THREAD_STOPPING);
    }
    if (sync) {
        VtraceThreadJoinTask(devId);
    }
}

bool VtraceThreadSingleTask(int32_t devId)
{
    TraceLockGuard guard(&g_traceThreadMutex);
    ThreadInfo* info = RecordOf(devId);
    return info != nullptr && info->tid != 0 && info->threadStatus != TRACE_THREAD_STOPPING && !info->exited;
}

void VtraceThreadSetStatus(int32_t devId, int8_t status)
{
    TraceLockGuard guard(&g_traceThreadMutex);
    ThreadInfo* info = RecordOf(devId);
    if (info != nullptr) {
        info->threadStatus = status;
    }
}

int8_t VtraceThreadGetStatus(int32_t devId)
{
    TraceLockGuard guard(&g_traceThreadMutex);
    ThreadInfo* info = RecordOf(devId);
    return info == nullptr ? TRACE_THREAD_NOT_RUNNING : info->threadStatus;
}

const std::atomic<bool>* VtraceThreadStopFlag(int32_t devId)
{
    TraceLockGuard guard(&g_traceThreadMutex);
    ThreadInfo* info = RecordOf(devId);
    return info != nullptr ? &info->stopAsked : nullptr;
}

bool VtraceThreadIsUnloading(int32_t devId)
{
    TraceLockGuard guard(&g_traceThreadMutex);
    ThreadInfo* info = RecordOf(devId);
    // A running thread drains only once its device has been sent the end.
    return info != nullptr && info->unloading && info->threadStatus == TRACE_THREAD_STOPPING;
}

void VtraceThreadSetExited(int32_t devId)
{
    TraceLockGuard guard(&g_traceThreadMutex);
    ThreadInfo* info = RecordOf(devId);
    if (info != nullptr) {
        info->exited = true;
    }
}

zqThread VtraceThreadGetTid(int32_t devId)
{
    if (!ValidDevId(devId)) {
        TRACE_LOGE("can not get tid, invalid devId=%d.", devId);
        return 0;
    }
    TraceLockGuard guard(&g_traceThreadMutex);
    ThreadInfo* info = RecordOf(devId);
    return info == nullptr ? 0 : info->tid;
}

bool VtraceThreadCheckExist(int32_t devId)
{
    if (!ValidDevId(devId)) {
        TRACE_LOGE("can not check thread exist, invalid devId=%d.", devId);
        return false;
    }
    return VtraceThreadGetTid(devId) != 0;
}

bool VtraceThreadCheckPid(int32_t devId)
{
    TraceLockGuard guard(&g_traceThreadMutex);
    ThreadInfo* info = AnyRecordOf(devId);
    return info == nullptr || info->pid == TraceGetPid();
}

void VtraceThreadJoinTask(int32_t devId)
{
    zqThread tid = 0;
    bool ours = false;
    {
        TraceLockGuard guard(&g_traceThreadMutex);
        ThreadInfo* info = AnyRecordOf(devId);
        if (info == nullptr) {
            return;
        }
        tid = info->tid;
        ours = info->pid == TraceGetPid();
    }
    // The record stays while the thread winds down: it reads its status from it. Callers hold the
    // device's lock, so no two of them join one thread.
    if (tid != 0 && ours && TraceJoinTask(&tid) != 0) {
        TraceErrText err = TraceGetErrText();
        TRACE_LOGW("can not join vtrace recv thread, devId=%d, strerr=%s.", devId, err.text);
    }
    TraceLockGuard guard(&g_traceThreadMutex);
    TraceFree(TakeRecord(devId));
}
