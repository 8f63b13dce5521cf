#ifndef VTRACE_UTRACE_TRACE_STACKCORE_TRACE_STACKCORE_H
#define VTRACE_UTRACE_TRACE_STACKCORE_TRACE_STACKCORE_H

// Crash stack capture: on ten fatal signals a stack file with the faulting program counter and
// the return addresses found by following frame pointers, each with the executable mapping that
// holds it; then the previous action is put back and the signal raised again. Everything after
// the signal arrives is signal-safe: stack buffers, our own formatting, direct system calls.

#include "utrace/trace_types.h"

#include <stdint.h>
#include <sys/types.h>

#define TRACE_STACK_SIGNAL_NUM 10U
#define TRACE_STACK_MAX_LAYER 20
#define TRACE_STACK_LINE_LEN 512U

extern "C" {
TRACE_EXPORT TraStatus TraceStackInit(void);
TRACE_EXPORT void TraceStackExit(void);
// Whether capture is on ("VELMAR_COREDUMP_SIGNAL" is not "none").
TRACE_EXPORT bool TraceCheckStack(void);

// Writes one stack file for a capture; the bytes written, or -1 when no file could be made.
TRACE_EXPORT ssize_t TraceCreateStackCore(uintptr_t nfp, uintptr_t sp, uintptr_t pc, int32_t signo, int32_t count);
// The line of one frame for the address `pc` into `data`; false when `pc` is in no executable
// mapping (the line then says so) or the line does not fit.
TRACE_EXPORT bool TraceStackPcFrame(int32_t layer, uintptr_t pc, char* data, uint32_t len);
}

#endif
