// The recorder's signal-safe form: stack buffers, our own formatting, direct system calls.
#include "utils/trace_safe_text.h"
#include "utils/trace_system.h"
#include "utrace/recorder/trace_recorder_internal.h"
#include "utrace/trace_attr.h"

namespace {

// Shared by the check and the open, so a name that passes the first also fits in the second.
constexpr uint32_t kFileNameLen = 255;

// Tests `ok` before touching the disk, so a path that did not fit never becomes a directory under
// a cut-off name.
bool MakeSafe(const TraceSafeText& text)
{
    return text.ok && TraceRecorderMkdir(text.buf) == TRACE_SUCCESS;
}

// "<tracerName>_tracer_<objName><suffix>" into `name`; false when it does not fit.
bool FormatTracerFileName(const TraceRecorderInfo* info, char* name, uint32_t size)
{
    TraceSafeText file;
    TraceSafeTextInit(&file, name, size);
    TraceSafeAppendStr(&file, info->tracerName);
    TraceSafeAppendStr(&file, "_tracer_");
    TraceSafeAppendStr(&file, info->objName);
    TraceSafeAppendStr(&file, info->suffix);
    return file.ok;
}

}  // namespace

// Joins the parts before judging them, so the object name need not be plain alone: tracer "a",
// object ".." and suffix ".txt" give "a_tracer_...txt", which passes, while object "b/c" fails.
bool TraceRecorderIsTracerFileName(const TraceRecorderInfo* info)
{
    if (info == nullptr || info->tracerName == nullptr || info->objName == nullptr || info->suffix == nullptr) {
        return false;
    }
    char name[kFileNameLen];
    return FormatTracerFileName(info, name, sizeof(name)) && TraceRecorderIsPlainName(name);
}

TraStatus TraceRecorderSafeGetFd(const char* timeStr, uint32_t timeStrLen, const TraceRecorderInfo* info, int32_t* fd)
{
    char path[TRACE_FILE_PATH_LEN];
    return TraceRecorderSafeGetFdPath(timeStr, timeStrLen, info, fd, path);
}

// `path` is also the working buffer: it grows one level at a time, and each directory is made
// before anything below it is appended. On failure `*fd` is untouched, but `path` may hold a
// partial path and directories already made stay.
TraStatus TraceRecorderSafeGetFdPath(const char* timeStr, uint32_t timeStrLen, const TraceRecorderInfo* info,
                                     int32_t* fd, char* path)
{
    const TraceRecorderMgr* mgr = g_recorderMgr;
    // The tracer name is also checked alone because it starts the event directory's name; an empty
    // one would pass the file name check. `timeStrLen` is only tested for zero, so `timeStr` must
    // be terminated.
    if (mgr == nullptr || timeStr == nullptr || timeStrLen == 0 || info == nullptr || fd == nullptr ||
        path == nullptr || !TraceRecorderIsPlainName(info->tracerName) || !TraceRecorderIsTracerFileName(info)) {
        return TRACE_FAILURE;
    }
    TraceSafeText text;
    TraceSafeTextInit(&text, path, TRACE_FILE_PATH_LEN);
    TraceSafeAppendStr(&text, mgr->rootPath);
    if (!MakeSafe(text)) {
        return TRACE_FAILURE;
    }
    TraceSafeAppendStr(&text, "/" TRACE_DIR_NAME);
    if (!MakeSafe(text)) {
        return TRACE_FAILURE;
    }
    // Group 100, process 120 and time "T" give "/trace_100_120_T".
    TraceSafeAppendStr(&text, "/" TRACE_PROCESS_DIR_PREFIX "_");
    TraceSafeAppendInt(&text, TraceAttrGetPgid());
    TraceSafeAppendStr(&text, "_");
    TraceSafeAppendInt(&text, TraceAttrGetPid());
    TraceSafeAppendStr(&text, "_");
    TraceSafeAppendStr(&text, TraceAttrGetTime());
    if (!MakeSafe(text)) {
        return TRACE_FAILURE;
    }
    TraceSafeAppendStr(&text, "/");
    TraceSafeAppendStr(&text, info->tracerName);
    TraceSafeAppendStr(&text, "_event_");
    TraceSafeAppendInt(&text, TraceGetPid());
    TraceSafeAppendStr(&text, "_");
    TraceSafeAppendStr(&text, timeStr);
    if (!MakeSafe(text)) {
        return TRACE_FAILURE;
    }
    char name[kFileNameLen];
    if (!FormatTracerFileName(info, name, sizeof(name))) {
        return TRACE_FAILURE;
    }
    TraceSafeAppendStr(&text, "/");
    TraceSafeAppendStr(&text, name);
    if (!text.ok) {
        return TRACE_FAILURE;
    }
    // With O_APPEND and no O_TRUNC, an existing file is extended. The caller owns the descriptor.
    int32_t opened = TraceOpen(path, TRACE_FILE_FLAGS, TRACE_FILE_MODE);
    if (opened < 0) {
        return TRACE_FAILURE;
    }
    *fd = opened;
    return TRACE_SUCCESS;
}
