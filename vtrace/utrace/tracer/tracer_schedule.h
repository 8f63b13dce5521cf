#ifndef VTRACE_UTRACE_TRACER_TRACER_SCHEDULE_H
#define VTRACE_UTRACE_TRACER_TRACER_SCHEDULE_H

// The schedule tracer: 100 object slots under one tracer lock, its inner event
// "trace_inner_event" (reporting it saves every object) and its SIGINT/SIGTERM save.

#include "utils/trace_time.h"
#include "utrace/ringbuffer/trace_rb_log.h"
#include "utrace/tracer/tracer.h"

#define TRACER_SCHEDULE_NAME "schedule"
#define TRACER_INNER_EVENT_NAME "trace_inner_event"

extern "C" {
TRACE_EXPORT TraStatus TracerScheduleRegister(Tracer* tracer);
TRACE_EXPORT TraStatus TracerScheduleUnregister(Tracer* tracer);
// Saves one object from a copy of its ring; the caller holds the tracer lock. Objects that are not
// working or belong to another process are skipped (0). Every object saved with the same time
// string (TimestampToFileStr, 29-byte buffer) goes into the one directory that string names,
// asked of the recorder once, at the first record to write.
TRACE_EXPORT TraStatus TracerScheduleSaveObject(TracerObject* obj, const char* timestamp);
}

TraStatus TracerScheduleInit(Tracer* tracer);
TraStatus TracerScheduleExit(Tracer* tracer);
TraHandle TracerScheduleObjCreate(Tracer* tracer, const char* name, const TraceAttr* attr);
TraHandle TracerScheduleObjGet(Tracer* tracer, const char* name);
TraStatus TracerScheduleObjSubmit(Tracer* tracer, TraHandle handle, const void* buffer, uint32_t size);
TraStatus TracerScheduleObjDestroy(Tracer* tracer, TraHandle handle);
// The two steps of a destroy. Retire, under the tracer lock: a working object becomes idle (and
// `idled`, when given, is set), is saved when asked, and its delete node is queued; any other slot
// is refused. Probe: takes that object's own node off the queue and releases its slot; other
// destroys' nodes stay queued.
TraStatus TracerScheduleObjRetire(TracerMgr* mgr, TraHandle handle, bool* idled = nullptr);
TraStatus TracerScheduleObjProbe(TracerMgr* mgr, TraHandle handle);

// The time string of a save made now, for TracerScheduleSaveObject; false (with a record) when the
// clock cannot be read or formatted.
bool TracerScheduleSaveTimeStr(char* timeStr);
// Normal saves, under the tracer lock: `obj` NULL saves every slot.
TraStatus TracerScheduleSave(Tracer* tracer, TracerObject* obj);
// Save of an object being destroyed, into a directory of its own.
TraStatus TracerScheduleExitSave(const TracerObject* obj);
// The SIGINT/SIGTERM save of every object: no lock, no allocation, no log record.
TraStatus TracerScheduleSafeSave(Tracer* tracer);

// Header of binary trace files.
typedef struct {
    uint32_t magic;
    uint32_t version;
    uint64_t realTime;
    char name[TRACE_NAME_LEN];
    uint32_t num;
    int8_t reserve[4];
} TraceLogCtrl;

#define TRACE_LOG_CTRL_MAGIC 0xD928U
#define TRACE_LOG_CTRL_VERSION 1U

static_assert(sizeof(TraceLogCtrl) == 56, "binary trace file header is 56 bytes");
static_assert(offsetof(TraceLogCtrl, magic) == 0 && offsetof(TraceLogCtrl, version) == 4 &&
                  offsetof(TraceLogCtrl, realTime) == 8 && offsetof(TraceLogCtrl, name) == 16 &&
                  offsetof(TraceLogCtrl, num) == 48 && offsetof(TraceLogCtrl, reserve) == 52,
              "binary trace file header layout");

// Shared by the normal and the signal writers; both signal-safe.
// A text line: the time string, the text and a newline unless the text is empty or ends in one.
// Returns the line's length; `line` holds at least TRACER_LINE_LEN bytes.
#define TRACER_TIME_TEXT_LEN (TRACE_TIME_STR_LEN - 1U)
#define TRACER_LINE_LEN (TRACE_TIME_STR_LEN + RB_LOG_MAX_MSG_TXT_SIZE + 1U)
uint32_t TracerScheduleFormatLine(char* line, const char* timeStr, const char* txt);
// The part of a line after its time string: the text up to its first zero byte, at most `room`
// bytes of it, and the newline; `out` holds room + 1 bytes. Returns the bytes written.
uint32_t TracerScheduleLineText(char* out, const char* txt, uint32_t room);

// Frees what the normal saves keep from one save to the next; at tracer shut-down.
void TracerScheduleSaveRelease(void);

typedef enum { TRACER_STRUCT_OK = 0, TRACER_STRUCT_CTRL_FAILED, TRACER_STRUCT_FIELD_FAILED } TracerStructResult;
// Takes the next bytes of a file in order; false stops the writing.
typedef bool (*TracerWriteFunc)(void* sink, const char* data, uint32_t len);
// Writes the binary header and the field descriptions of `rb`, whose list is walked without its
// lock, through `write`.
TracerStructResult TracerScheduleSaveStruct(const RbLog* rb, TracerWriteFunc write, void* sink);

// True when `rb` has a binary layout with at least one field.
bool TracerScheduleIsBinary(const RbLog* rb);

#endif
