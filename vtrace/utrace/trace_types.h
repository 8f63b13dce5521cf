#ifndef VTRACE_UTRACE_TRACE_TYPES_H
#define VTRACE_UTRACE_TRACE_TYPES_H

// Types shared by every module of the tracing library.

#include "utrace/vtrace_api.h"

#include <stddef.h>
#include <stdint.h>

#define TRACE_EXPORT __attribute__((visibility("default")))

#define TRACE_SUCCESS 0
#define TRACE_FAILURE (-1)
#define TRACE_INVALID_PARAM (-2)
#define TRACE_UNSUPPORTED (-5)
#define TRACE_FORMAT_FAILED (-100)
#define TRACE_TIME_FAILED (-101)
#define TRACE_RING_BUFFER_EMPTY (-102)

#define TRACE_NAME_LEN 32U

// A tracer as events name it: the address of its row in the tracer table.
typedef intptr_t TracerHandle;

static_assert(sizeof(TraceStructEntry::name) == TRACE_NAME_LEN, "layout names are 32 bytes");

// One field description, written byte for byte into binary trace files.
typedef struct {
    char name[TRACE_NAME_LEN];
    uint8_t type;
    uint8_t mode;
    uint8_t bytes;
    int8_t reserve[5];
    uint64_t length;
} TraceStructField;

static_assert(sizeof(TraceStructField) == 48, "field description is 48 bytes in trace files");
static_assert(offsetof(TraceStructField, type) == 32 && offsetof(TraceStructField, mode) == 33 &&
                  offsetof(TraceStructField, bytes) == 34 && offsetof(TraceStructField, reserve) == 35 &&
                  offsetof(TraceStructField, length) == 40,
              "field description layout of trace files");

#endif
