#include "utrace/trace_signal.h"

#include "utils/trace_system.h"
#include "utils/trace_time.h"
#include "utrace/tracer/tracer_save_file.h"
#include "utrace/util/trace_list.h"
#include "utrace/util/trace_log.h"

#include <atomic>
#include <cerrno>
#include <ctime>

namespace {

constexpr uint32_t kSigNum = 2;
constexpr int32_t kSignals[kSigNum] = {SIGINT, SIGTERM};

typedef struct {
    TraceSignalHandle func;
    const void* data;
} TraceSigFuncNode;

// `registerFlag` is true while the handler counts as installed for this signal; `oldSigAct` holds
// the action to go back to only from then on.
typedef struct {
    bool registerFlag;
    int32_t signo;
    TraceList funcList;
    struct sigaction sigAct;
    struct sigaction oldSigAct;
} TraceSigAction;

// `done` is set by the first signal to enter the handler, `saved` when its callbacks are finished;
// the time between the two is what a second signal waits out.
typedef struct {
    std::atomic<int32_t> signo;
    std::atomic<bool> done;
    // Set once the first signal's callbacks have returned.
    std::atomic<bool> saved;
    TraceSigAction sigAct[kSigNum];
} TraceSigMgr;

TraceSigMgr g_sigMgr;

void TraceSignalHandler(int32_t signo, siginfo_t* siginfo, void* context);

// The flag is tested first because sa_handler and sa_sigaction may share storage; sa_sigaction is
// meaningful only with SA_SIGINFO.
bool HandlerIsOurs(const struct sigaction& action)
{
    return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == TraceSignalHandler;
}

// A node whose data is null is refused here, so a callback added without data is not run.
TraStatus TraceSignalCallback(const void* node)
{
    const auto* funcNode = static_cast<const TraceSigFuncNode*>(node);
    if (funcNode == nullptr || funcNode->func == nullptr || funcNode->data == nullptr) {
        return TRACE_FAILURE;
    }
    return funcNode->func(funcNode->data);
}

// Puts the previous action of `entry` back and raises its signal again; the signal is blocked in
// the handler, so it reaches the previous action once the handler returns. True when that action
// ends the process (SIGINT's and SIGTERM's default).
bool RestoreAndRaise(TraceSigAction* entry)
{
    if (sigaction(entry->signo, &entry->oldSigAct, nullptr) != 0) {
        entry->registerFlag = false;
        return false;
    }
    (void)TraceRaise(entry->signo);
    return entry->oldSigAct.sa_handler == SIG_DFL;
}

TraceSigAction* EntryOf(int32_t signo)
{
    for (TraceSigAction& entry : g_sigMgr.sigAct) {
        if (entry.signo == signo && entry.registerFlag) {
            return &entry;
        }
    }
    return nullptr;
}

// How long a second SIGINT or SIGTERM waits for the first one's save before it takes its own
// previous action anyway: a save stuck on a blocked write or a stalled disk must not leave the
// process unable to end but by SIGKILL.
constexpr int64_t kSecondSignalWaitMs = 3000;

// Both calls are async-signal-safe.
void WaitForFirstSave()
{
    const struct timespec pause = {0, 1000000L};
    const int64_t deadline = TraceMonotonicMs() + kSecondSignalWaitMs;
    while (!g_sigMgr.saved.load(std::memory_order_acquire) && TraceMonotonicMs() < deadline) {
        (void)nanosleep(&pause, nullptr);
    }
}

void TraceSignalHandler(int32_t signo, siginfo_t* siginfo, void* context)
{
    (void)siginfo;
    (void)context;
    const int savedErrno = errno;
    TraceSigAction* entry = EntryOf(signo);
    if (g_sigMgr.done.exchange(true, std::memory_order_acq_rel)) {
        WaitForFirstSave();
        if (entry != nullptr) {
            (void)RestoreAndRaise(entry);
        }
        errno = savedErrno;
        return;
    }
    TraceSetSignal(signo);
    if (entry != nullptr) {
        TraceListForEachNolock(&entry->funcList, TraceSignalCallback);
    }
    g_sigMgr.saved.store(true, std::memory_order_release);
    if (entry == nullptr || !RestoreAndRaise(entry)) {
        // The callbacks stopped the normal saves' writes for an end that does not come.
        TracerSaveFileResumeSafe();
    }
    errno = savedErrno;
}

}  // namespace

// Must come before TraceSignalAddFunc, which finds its entry by the signal number set here and
// inserts into the list set up here.
TraStatus TraceSignalInit(void)
{
    g_sigMgr.signo.store(0, std::memory_order_relaxed);
    g_sigMgr.done.store(false, std::memory_order_relaxed);
    g_sigMgr.saved.store(false, std::memory_order_relaxed);
    for (uint32_t i = 0; i < kSigNum; ++i) {
        TraceSigAction& entry = g_sigMgr.sigAct[i];
        entry.registerFlag = false;
        entry.signo = kSignals[i];
        entry.sigAct = {};
        // Both signals stay blocked while the save runs, so neither can cut it short.
        sigemptyset(&entry.sigAct.sa_mask);
        sigaddset(&entry.sigAct.sa_mask, SIGINT);
        sigaddset(&entry.sigAct.sa_mask, SIGTERM);
        entry.sigAct.sa_sigaction = TraceSignalHandler;
        entry.sigAct.sa_flags = SA_SIGINFO;
        TraStatus ret = TraceListInit(&entry.funcList);
        if (ret != TRACE_SUCCESS) {
            TRACE_LOGE("signo %d init func list failed, ret=%d.", entry.signo, ret);
            return TRACE_FAILURE;
        }
    }
    return TRACE_SUCCESS;
}

TraStatus TraceSignalAddFunc(const int32_t* signo, uint32_t size, TraceSignalHandle func, const void* data)
{
    if (signo == nullptr) {
        TRACE_LOG_NULL_PTR("signo");
        return TRACE_FAILURE;
    }
    for (uint32_t i = 0; i < size; ++i) {
        for (TraceSigAction& entry : g_sigMgr.sigAct) {
            if (entry.signo != signo[i]) {
                continue;
            }
            // The handler may already be walking this list. The request is passed over with a
            // warning and the result can still be TRACE_SUCCESS.
            if (entry.registerFlag) {
                TRACE_LOGW("signo %d has already register to system.", entry.signo);
                continue;
            }
            // Each matching signal gets a node of its own: {SIGINT, SIGTERM} makes two nodes, one
            // per list, sharing the same `data` pointer.
            auto* node = static_cast<TraceSigFuncNode*>(TraceMalloc(sizeof(TraceSigFuncNode)));
            if (node == nullptr) {
                TRACE_LOGE("malloc signo func node failed.");
                return TRACE_FAILURE;
            }
            node->func = func;
            node->data = data;
            TraStatus ret = TraceListInsert(&entry.funcList, node);
            if (ret != TRACE_SUCCESS) {
                // The list did not take the node, so it is still owned here.
                TraceFree(node);
                TRACE_LOGE("insert node failed, ret=%d.", ret);
                return TRACE_FAILURE;
            }
        }
    }
    return TRACE_SUCCESS;
}

TraStatus TraceSignalRegister(void)
{
    // The handler formats times without local-time calls; take the zone now.
    TraceTimeZoneInit();
    for (TraceSigAction& entry : g_sigMgr.sigAct) {
        // A failure on the second signal leaves the first one installed with its flag set, so
        // TraceSignalUnregister can still restore it.
        if (sigaction(entry.signo, &entry.sigAct, &entry.oldSigAct) != 0) {
            TRACE_LOGE("sigaction signo :[%d] error", entry.signo);
            return TRACE_FAILURE;
        }
        TRACE_LOGI("register signal handler for signo %d succeed.", entry.signo);
        entry.registerFlag = true;
    }
    TRACE_LOGI("trace signal init succeed.");
    return TRACE_SUCCESS;
}

void TraceSignalUnregister(void)
{
    for (TraceSigAction& entry : g_sigMgr.sigAct) {
        if (!entry.registerFlag) {
            continue;
        }
        struct sigaction current = {};
        // Reads the current action without changing it. Writing the old action over a handler
        // installed later would silently remove that handler.
        if (sigaction(entry.signo, nullptr, &current) == 0 && !HandlerIsOurs(current)) {
            TRACE_LOGW("signo %d handler was replaced by another one, keep it.", entry.signo);
        } else if (sigaction(entry.signo, &entry.oldSigAct, nullptr) != 0) {
            TraceErrText err = TraceGetErrText();
            TRACE_LOGE("recover sigaction signo:[%d] failed, info : %s", entry.signo, err.text);
        }
        entry.registerFlag = false;
    }
}

// Does not touch the installed actions: TraceSignalUnregister has to come first, or the handler
// could walk a destroyed list.
void TraceSignalExit(void)
{
    for (TraceSigAction& entry : g_sigMgr.sigAct) {
        (void)TraceListDestory(&entry.funcList);
    }
}

void TraceSetSignal(int32_t signo)
{
    g_sigMgr.signo.store(signo, std::memory_order_relaxed);
}

int32_t TraceGetSignal(void)
{
    return g_sigMgr.signo.load(std::memory_order_relaxed);
}
