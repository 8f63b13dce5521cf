#ifndef VTRACE_UTRACE_UTIL_TRACE_LIST_H
#define VTRACE_UTRACE_UTIL_TRACE_LIST_H

// A locked circular list of pointers that owns its elements: destroying it frees every element
// with TraceFree, so only TraceMalloc blocks go into a list that is destroyed non-empty.

#include "utils/trace_lock.h"
#include "utrace/trace_types.h"

typedef struct ListHead {
    struct ListHead* next;
    struct ListHead* prev;
} ListHead;

typedef struct {
    ListHead list;
    const void* data;
} TraceListNode;

typedef struct {
    ListHead list;
    uint32_t cnt;
    TraceLock lock;
    bool valid;
} TraceList;

typedef TraStatus (*TraceListElemFunc)(const void* data);
// 0 means a match.
typedef TraStatus (*TraceListCmpFunc)(const void* nodeData, const void* arg);

extern "C" {
TRACE_EXPORT TraStatus TraceListInit(TraceList* traList);
TRACE_EXPORT TraStatus TraceListDestory(TraceList* traList);
TRACE_EXPORT TraStatus TraceListInsert(TraceList* traList, const void* data);
// Oldest element, or NULL when empty.
TRACE_EXPORT void* TraceListTakeOut(TraceList* traList);
// No lock, no allocation, no record: for signal handlers and lists that no longer change.
TRACE_EXPORT void TraceListForEachNolock(TraceList* traList, TraceListElemFunc func);
// First element for which func(data, arg) is 0, or NULL.
TRACE_EXPORT void* TraceListForEach(TraceList* traList, TraceListCmpFunc func, const void* arg);
TRACE_EXPORT void* TraceListGetNode(TraceList* traList, const void* data);
TRACE_EXPORT TraStatus TraceListRemove(TraceList* traList, const void* data);
TRACE_EXPORT TraStatus TraceListRemoveAll(TraceList* traList, const void* data, TraceListElemFunc func);
}

#endif
