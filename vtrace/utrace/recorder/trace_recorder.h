#ifndef VTRACE_UTRACE_RECORDER_TRACE_RECORDER_H
#define VTRACE_UTRACE_RECORDER_TRACE_RECORDER_H

// Where the trace library's files go: a root fixed at load, below it "vtrace", one directory per
// process and one per save or device event. The last ten event directories handed out are kept in
// a ring; older ones are removed from disk, except those a writer still holds. The Safe form serves
// signal handlers.

#include "utrace/trace_types.h"

#define TRACE_RECORDER_DIR_NUM 10
#define TRACE_ROOT_PATH_LEN 256U
#define TRACE_DIR_PATH_LEN 320U
#define TRACE_FILE_PATH_LEN 384U

typedef struct {
    char dirPath[TRACE_DIR_PATH_LEN];
} TraceDirInfo;

// A tracer file: "<tracerName>_tracer_<objName><suffix>".
typedef struct {
    const char* tracerName;
    const char* objName;
    const char* suffix;
} TraceRecorderInfo;

// A device event file: "<eventName>_<devPid>_<eventTime>.txt".
typedef struct {
    const char* eventName;
    const char* eventTime;
    int32_t devPid;
} TraceFileInfo;

extern "C" {
// A name that may become one part of a path: not empty, no "/", neither "." nor "..". Tracer,
// object and event names, some of them chosen by the device, pass it before they name a directory
// or file. Signal-safe.
TRACE_EXPORT bool TraceRecorderIsPlainName(const char* name);
// Whether the tracer file that `info` names, "<tracerName>_tracer_<objName><suffix>", is a plain
// name as a whole, so that it is one file directly in its directory: an empty object name or "."
// makes a file like any other, a "/" anywhere makes none. Signal-safe.
TRACE_EXPORT bool TraceRecorderIsTracerFileName(const TraceRecorderInfo* info);

TRACE_EXPORT TraStatus TraceRecorderInit(void);
TRACE_EXPORT void TraceRecorderExit(void);
TRACE_EXPORT const char* TraceRecorderGetRoot(void);

// Makes the directory chain for one save or event and enters it in the ring. The result is the
// caller's own copy (free it with TraceFree), so it stays valid after the ring has moved on. On
// failure errno tells why the directory could not be made.
TRACE_EXPORT TraceDirInfo* TraceRecorderGetDir(const char* timeStr, uint32_t timeStrLen, int32_t pid,
                                               const char* tracerName);
// The same for a writer whose file stays open across calls: the directory is held, and the ring
// removes the oldest directory nobody holds instead of it, until TraceRecorderReleaseDir.
TRACE_EXPORT TraceDirInfo* TraceRecorderGetHeldDir(const char* timeStr, uint32_t timeStrLen, int32_t pid,
                                                   const char* tracerName);
// Lets the ring remove a held directory again, and frees the caller's copy.
TRACE_EXPORT void TraceRecorderReleaseDir(const TraceDirInfo* dir);
TRACE_EXPORT TraStatus TraceRecorderGetFd(const TraceRecorderInfo* info, const TraceDirInfo* dir, int32_t* fd);
// The same, also giving the file's path in `path` (TRACE_FILE_PATH_LEN bytes), so that a writer can
// remove a file it made and could not write.
TRACE_EXPORT TraStatus TraceRecorderGetFdPath(const TraceRecorderInfo* info, const TraceDirInfo* dir, int32_t* fd,
                                              char* path);
TRACE_EXPORT TraStatus TraceRecorderGetEventFd(const TraceFileInfo* info, const TraceDirInfo* dir, int32_t* fd);
// Removes the event file open as `fd` from its directory `dir` (one whose data did not land).
TRACE_EXPORT TraStatus TraceRecorderRemoveEventFile(const TraceDirInfo* dir, int32_t fd);

// Signal-safe: makes the chain and opens the tracer file with stack buffers only; no ring, no log.
TRACE_EXPORT TraStatus TraceRecorderSafeGetFd(const char* timeStr, uint32_t timeStrLen, const TraceRecorderInfo* info,
                                              int32_t* fd);
// The same, also giving the file's path in `path` (TRACE_FILE_PATH_LEN bytes). Signal-safe.
TRACE_EXPORT TraStatus TraceRecorderSafeGetFdPath(const char* timeStr, uint32_t timeStrLen,
                                                  const TraceRecorderInfo* info, int32_t* fd, char* path);
// One write call: 0 only when all `len` bytes were written. Signal-safe.
TRACE_EXPORT TraStatus TraceRecorderWrite(int32_t fd, const char* msg, uint32_t len);
}

// Taken by the forking thread around fork(), after the tracer locks, so that a child never inherits
// the ring's lock held by a thread it does not have (a device receive thread entering its event
// directory, say).
void TraceRecorderForkLock();
void TraceRecorderForkUnlock();

#endif
