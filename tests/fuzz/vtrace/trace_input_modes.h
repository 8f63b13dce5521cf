#ifndef TESTS_FUZZ_VTRACE_TRACE_INPUT_MODES_H
#define TESTS_FUZZ_VTRACE_TRACE_INPUT_MODES_H

// An input of the trace fuzzer: one mode byte, then the text it tries (up to the first zero byte).
enum TraceFuzzMode : unsigned char {
    kFuzzName = 0,      // a tracer, object or event name
    kFuzzWorkPath = 1,  // VELMAR_WORK_PATH
    kFuzzTimeout = 2,   // VELMAR_LOG_DEVICE_FLUSH_TIMEOUT
    kFuzzModes = 3,
};

#endif
