#ifndef VTRACE_UTRACE_RECORDER_TRACE_RECORDER_INTERNAL_H
#define VTRACE_UTRACE_RECORDER_TRACE_RECORDER_INTERNAL_H

// Shared by the normal and the signal-safe form of the recorder.

#include "utils/trace_lock.h"
#include "utrace/recorder/trace_recorder.h"

#include <fcntl.h>
#include <sys/types.h>

#define TRACE_DIR_MODE 0750
#define TRACE_FILE_MODE 0640
#define TRACE_FILE_FLAGS (O_WRONLY | O_CREAT | O_APPEND)
#define TRACE_DIR_NAME "vtrace"
#define TRACE_PROCESS_DIR_PREFIX "trace"

typedef struct {
    int32_t currIndex;
    char rootPath[TRACE_ROOT_PATH_LEN];
    TraceDirInfo* dirList[TRACE_RECORDER_DIR_NUM];
    int32_t holds[TRACE_RECORDER_DIR_NUM];  // writers still using each entry's directory
    // The one event file opened in each entry's directory ("" none known), removed by name.
    char eventFile[TRACE_RECORDER_DIR_NUM][TRACE_FILE_PATH_LEN];
    TraceLock lock;  // serialises the ring
} TraceRecorderMgr;

extern TraceRecorderMgr* g_recorderMgr;

// TraceMkdir with the mode and owner of every directory of the tree.
TraStatus TraceRecorderMkdir(const char* path);

#endif
