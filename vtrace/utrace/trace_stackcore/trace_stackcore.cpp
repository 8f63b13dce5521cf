/*
 * Captures the stack of the thread that a fatal signal interrupts and writes it as one text file.
 * TraceStackInit records the top of its caller's stack, then installs one shared handler and keeps
 * each previous action in g_sigActs. On a signal, the registers saved in the context pass through
 * TraceAnalysisContext to TraceCreateStackCore, which opens the file, checks the registers and
 * walks the frames, with TraceStackPcFrame forming each line. The handler restores the previous
 * action only after that, and TraceStackExit uses the same table to undo the installation.
 */
#include "utrace/trace_stackcore/trace_stackcore.h"

#include "utils/trace_safe_text.h"
#include "utils/trace_system.h"
#include "utrace/recorder/trace_recorder.h"
#include "utrace/trace_stackcore/trace_stack_maps.h"
#include "utrace/tracer/tracer_save_file.h"
#include "utrace/util/trace_log.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <ucontext.h>
#include <unistd.h>

namespace {

constexpr const char* kSignalEnv = "VELMAR_COREDUMP_SIGNAL";
constexpr uint32_t kEnvLen = 256;
constexpr uint32_t kObjNameLen = 512;
constexpr uint32_t kTimeLen = 29;

typedef struct {
    // True while oldSigAct holds an action that sigaction really returned; the handler and
    // TraceStackExit restore only such entries.
    bool done;
    int32_t signo;
    struct sigaction sigAct;
    struct sigaction oldSigAct;
} StackSigAction;

// SIGINT and SIGTERM are absent because trace_signal.cpp installs its own handler for them;
// listing them here would make each module save the other's handler as the previous action.
StackSigAction g_sigActs[TRACE_STACK_SIGNAL_NUM] = {
    {false, SIGQUIT, {}, {}}, {false, SIGILL, {}, {}},  {false, SIGTRAP, {}, {}}, {false, SIGABRT, {}, {}},
    {false, SIGBUS, {}, {}},  {false, SIGFPE, {}, {}},  {false, SIGSEGV, {}, {}}, {false, SIGXCPU, {}, {}},
    {false, SIGXFSZ, {}, {}}, {false, SIGSYS, {}, {}},
};

// One past the highest stack address of the thread that ran TraceStackInit. It stays 0 when the
// query fails, and then TraceCheckRegister rejects every frame pointer.
uintptr_t g_stackStartAddr = 0;
std::atomic<int32_t> g_stackCount{0};

// A frame record: the caller's frame pointer, then the return address.
struct FrameRecord {
    // With frame pointers kept, both supported architectures store the caller's frame pointer at
    // fp and the return address 8 bytes above it, so one struct serves both.
    uintptr_t prevFp;
    uintptr_t retAddr;
};

// Continues after short writes and retries when a signal interrupts the call. The result is len or
// -1, never a partial count, although some bytes may already be in the file when it is -1.
ssize_t TraceStackWriteData(int32_t fd, const char* data, size_t len)
{
    size_t done = 0;
    while (done < len) {
        ssize_t n = write(fd, data + done, len - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return -1;
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(len);
}

int32_t TraceStackGetFd(int32_t signo, int32_t count)
{
    const time_t seconds = time(nullptr);
    if (seconds == static_cast<time_t>(-1)) {
        return -1;
    }
    char timeStr[kTimeLen];
    TraceSafeText timeText;
    TraceSafeTextInit(&timeText, timeStr, sizeof(timeStr));
    TraceSafeAppendInt(&timeText, seconds);
    char objName[kObjNameLen];
    TraceSafeText name;
    TraceSafeTextInit(&name, objName, sizeof(objName));
    // Signal 11, count 0, program "app" and second 1000 give "11_0_app_1000". The count keeps two
    // captures within the same second apart.
    TraceSafeAppendInt(&name, signo);
    TraceSafeAppendStr(&name, "_");
    TraceSafeAppendInt(&name, count);
    TraceSafeAppendStr(&name, "_");
    TraceSafeAppendStr(&name, program_invocation_short_name);
    TraceSafeAppendStr(&name, "_");
    TraceSafeAppendInt(&name, seconds);
    // Text that did not fit gives no file rather than one under a cut name.
    if (!timeText.ok || !name.ok) {
        return -1;
    }
    const TraceRecorderInfo info = {"stackcore", objName, ".txt"};
    int32_t fd = -1;
    if (TraceRecorderSafeGetFd(timeStr, sizeof(timeStr), &info, &fd) != TRACE_SUCCESS) {
        return -1;
    }
    return fd;
}

bool TraceCheckRegister(uintptr_t fp, uintptr_t sp)
{
    // The stack grows downwards, so a frame pointer in use lies at or above the stack pointer.
    // This is only a coarse filter; the mapping looked up later sets the bounds of the walk.
    return sp <= fp && fp < g_stackStartAddr;
}

// Whether the frame record at `fp` lies wholly inside the stack mapping [lo, hi), aligned, and
// above the previous one, so reading it cannot fault.
bool FrameReadable(uintptr_t fp, uintptr_t prev, uintptr_t lo, uintptr_t hi)
{
    // With hi = 0x8000, fp = 0x7ff0 passes because exactly 16 bytes remain, while 0x7ff8 leaves 8
    // and fails. Testing fp < hi first keeps the unsigned subtraction from wrapping, and fp > prev
    // makes a looping chain end.
    return fp % sizeof(uintptr_t) == 0 && fp > prev && fp >= lo && fp < hi && hi - fp >= sizeof(FrameRecord);
}

void WriteInvalidRegister(int32_t fd, uintptr_t fp, uintptr_t sp)
{
    char line[TRACE_STACK_LINE_LEN];
    TraceSafeText text;
    TraceSafeTextInit(&text, line, sizeof(line));
    TraceSafeAppendStr(&text, "invalid register value, stack_start_addr=0x");
    TraceSafeAppendHex(&text, g_stackStartAddr, 16);
    TraceSafeAppendStr(&text, " rbp=0x");
    TraceSafeAppendHex(&text, fp, 16);
    TraceSafeAppendStr(&text, " rsp=0x");
    TraceSafeAppendHex(&text, sp, 16);
    TraceSafeAppendStr(&text, " \n");
    (void)TraceStackWriteData(fd, line, text.len);
}

void TraceAnalysisContext(const ucontext_t* context, int32_t signo)
{
#if defined(__aarch64__)
    const uintptr_t fp = context->uc_mcontext.regs[29];
    const uintptr_t sp = context->uc_mcontext.sp;
    const uintptr_t pc = context->uc_mcontext.pc;
#elif defined(__x86_64__)
    // Code built without frame pointers may use this register for other data; the checks before
    // and during the walk then end it early.
    const auto fp = static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_RBP]);
    const auto sp = static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_RSP]);
    const auto pc = static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_RIP]);
#else
#error "stack capture knows the registers of AArch64 and x86_64 only"
#endif
    // fetch_add returns the old value, so the first capture is number 0, and threads that crash
    // together get different numbers.
    const int32_t count = g_stackCount.fetch_add(1, std::memory_order_relaxed);
    (void)TraceCreateStackCore(fp, sp, pc, signo, count);
}

void TraceStackSigHandler(int32_t sigNum, siginfo_t* info, void* data)
{
    if (info == nullptr || data == nullptr) {
        return;
    }
    // The process may go on if the previous action does not end it, and the interrupted code must
    // then find its errno unchanged.
    const int savedErrno = errno;
    TraceAnalysisContext(static_cast<const ucontext_t*>(data), sigNum);
    // The process ends: a normal save it cuts short leaves only whole lines and records.
    TracerSaveFileStopSafe();
    bool ends = false;
    for (StackSigAction& entry : g_sigActs) {
        if (entry.signo != sigNum || !entry.done) {
            continue;
        }
        if (sigaction(entry.signo, &entry.oldSigAct, nullptr) != 0) {
            // The signal is not raised on this path: this handler is still installed and would
            // only receive it again.
            entry.done = false;
            break;
        }
        // Blocked while the handler runs; delivered with the previous action once it returns.
        (void)TraceRaise(sigNum);
        ends = entry.oldSigAct.sa_handler == SIG_DFL;
    }
    // Reached with a previous handler, with SIG_IGN or after a failed restore: the process may
    // live on, so normal saves must be able to write again.
    if (!ends) {
        TracerSaveFileResumeSafe();
    }
    errno = savedErrno;
}

void TraceStackInfoInit()
{
    g_stackStartAddr = 0;
    pthread_attr_t attr;
    // Done at init because pthread_getattr_np is not async-signal-safe and cannot be left to the
    // handler.
    if (pthread_getattr_np(pthread_self(), &attr) != 0) {
        return;
    }
    void* addr = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &addr, &size) == 0) {
        // pthread_attr_getstack gives the lowest address, so 0x7000 with size 0x1000 yields
        // 0x8000.
        g_stackStartAddr = reinterpret_cast<uintptr_t>(addr) + size;
    }
    (void)pthread_attr_destroy(&attr);
}

}  // namespace

bool TraceStackPcFrame(int32_t layer, uintptr_t pc, char* data, uint32_t len)
{
    TraceSafeText text;
    TraceSafeTextInit(&text, data, len);
    // A zero address, as after a call through a null function pointer, belongs to no mapping. It
    // still gets a normal line, with the program's name as the path, and returns true so that the
    // walk can go on to the callers.
    if (pc == 0) {
        TraceSafeAppendStr(&text, "#");
        TraceSafeAppendInt(&text, layer);
        TraceSafeAppendStr(&text, " 0x");
        TraceSafeAppendHex(&text, 0, 16);
        TraceSafeAppendStr(&text, " 0x");
        TraceSafeAppendHex(&text, 0, 16);
        TraceSafeAppendStr(&text, " ");
        TraceSafeAppendStr(&text, program_invocation_name);
        TraceSafeAppendStr(&text, "\n");
        return text.ok;
    }
    uintptr_t base = 0;
    char path[TRACE_STACK_PATH_LEN];
    if (!TraceStackFindCode(pc, &base, path, sizeof(path))) {
        TraceSafeAppendStr(&text, "invalid pc address 0x");
        TraceSafeAppendHex(&text, pc, 16);
        TraceSafeAppendStr(&text, ", can not reason stack.\n");
        return false;
    }
    TraceSafeAppendStr(&text, "#");
    TraceSafeAppendInt(&text, layer);
    TraceSafeAppendStr(&text, " 0x");
    TraceSafeAppendHex(&text, pc, 16);
    // The base lets a reader turn the address into an offset in the file: pc 0x5010 with base
    // 0x4000 is offset 0x1010.
    TraceSafeAppendStr(&text, " 0x");
    TraceSafeAppendHex(&text, base, 16);
    TraceSafeAppendStr(&text, " ");
    TraceSafeAppendStr(&text, path);
    TraceSafeAppendStr(&text, "\n");
    return text.ok;
}

ssize_t TraceCreateStackCore(uintptr_t nfp, uintptr_t sp, uintptr_t pc, int32_t signo, int32_t count)
{
    int32_t fd = TraceStackGetFd(signo, count);
    if (fd < 0) {
        return -1;
    }
    uintptr_t lo = 0;
    uintptr_t hi = 0;
    if (!TraceCheckRegister(nfp, sp) || !TraceStackFindMapping(sp, &lo, &hi)) {
        WriteInvalidRegister(fd, nfp, sp);
        TraceClose(&fd);
        return 0;
    }
    char line[TRACE_STACK_LINE_LEN];
    // The result for frame 0 is ignored on purpose: after a jump to a bad address the frame
    // pointer can still lead to the callers.
    ssize_t total = TraceStackWriteData(fd, "[stack]\n", 8);
    (void)TraceStackPcFrame(0, pc, line, sizeof(line));
    total += TraceStackWriteData(fd, line, std::strlen(line));
    // The walk stays inside the stack mapping that holds the stack pointer, so a damaged chain
    // ends it instead of faulting in the handler.
    uintptr_t fp = nfp;
    // One below sp lets the first frame sit exactly at sp, since FrameReadable wants fp > prev.
    // The test for 0 avoids wrapping to the largest address.
    uintptr_t prev = sp > 0 ? sp - 1U : 0;
    for (int32_t layer = 1; layer < TRACE_STACK_MAX_LAYER && FrameReadable(fp, prev, lo, hi); ++layer) {
        const auto* record = reinterpret_cast<const FrameRecord*>(fp);
        const bool known = TraceStackPcFrame(layer, record->retAddr, line, sizeof(line));
        ssize_t written = TraceStackWriteData(fd, line, std::strlen(line));
        if (written < 0) {
            break;
        }
        total += written;
        // Checked after the write, so the file still shows the address that ended the walk.
        if (!known) {
            break;
        }
        prev = fp;
        fp = record->prevFp;
    }
    TraceClose(&fd);
    return total;
}

bool TraceCheckStack(void)
{
    char value[kEnvLen] = {};
    // A failed read of the variable leaves capture on.
    if (TraceGetEnvString(kSignalEnv, value, sizeof(value)) != TRACE_SUCCESS) {
        return true;
    }
    if (std::strcmp(value, "none") == 0) {
        TRACE_RUN_LOGI("get env %s = %s, close the signal capture function", kSignalEnv, value);
        return false;
    }
    // Only the exact text "none" turns capture off; "None" ends up here and keeps it on.
    TRACE_LOGW("env %s is invalid, use default signal capture function.", kSignalEnv);
    return true;
}

TraStatus TraceStackInit(void)
{
    if (!TraceCheckStack()) {
        // Success without installing anything: the done flags stay false, so TraceStackExit has
        // nothing to restore.
        return TRACE_SUCCESS;
    }
    TraceStackInfoInit();
    for (StackSigAction& entry : g_sigActs) {
        entry.sigAct = {};
        // With an empty mask only the signal being handled is blocked, so a different one can
        // still interrupt the capture.
        sigemptyset(&entry.sigAct.sa_mask);
        entry.sigAct.sa_sigaction = TraceStackSigHandler;
        // Without SA_SIGINFO the handler would not be given the context that holds the registers.
        entry.sigAct.sa_flags = SA_SIGINFO;
        if (sigaction(entry.signo, &entry.sigAct, &entry.oldSigAct) != 0) {
            TRACE_LOGE("sigaction signo :[%d] error", entry.signo);
            // One signal that cannot be hooked does not cost the others their capture.
            continue;
        }
        entry.done = true;
    }
    TRACE_LOGI("stack init succeed.");
    return TRACE_SUCCESS;
}

void TraceStackExit(void)
{
    for (StackSigAction& entry : g_sigActs) {
        if (entry.done && sigaction(entry.signo, &entry.oldSigAct, nullptr) != 0) {
            TraceErrText err = TraceGetErrText();
            TRACE_LOGE("recover sigaction signo:[%d] failed, info : %s", entry.signo, err.text);
        }
        // Cleared even when the restore fails, so a second call does nothing.
        entry.done = false;
    }
}
