#ifndef VTRACE_UTRACE_TRACE_STACKCORE_TRACE_STACK_MAPS_H
#define VTRACE_UTRACE_TRACE_STACKCORE_TRACE_STACK_MAPS_H

// The process's memory mappings as /proc/self/maps lists them, read inside a signal handler: our
// own parser over a fixed buffer, direct reads, no allocation. A line of any length is parsed
// whole; a path longer than the buffer keeps its first characters.

#include "utrace/trace_types.h"

#include <stdint.h>

#define TRACE_STACK_PATH_LEN 512U

typedef struct {
    uintptr_t start;
    uintptr_t end;  // exclusive
    char perms[5];
    char path[TRACE_STACK_PATH_LEN];  // from the line's first '/', empty when it has none
} TraceMapLine;

// Called for each line whose range could be read; returning true stops the walk.
typedef bool (*TraceMapVisit)(const TraceMapLine* line, void* context);

extern "C" {
// Walks the mappings; false when the file cannot be read.
TRACE_EXPORT bool TraceStackWalkMaps(TraceMapVisit visit, void* context);

// The executable mapping that holds `pc` (start <= pc < end, "x" in its permissions): the start
// of its file's first mapping and the file's path. Signal-safe.
TRACE_EXPORT bool TraceStackFindCode(uintptr_t pc, uintptr_t* base, char* path, uint32_t pathLen);
// The mapping that holds `addr`, as [start, end). Signal-safe.
TRACE_EXPORT bool TraceStackFindMapping(uintptr_t addr, uintptr_t* start, uintptr_t* end);
}

#endif
