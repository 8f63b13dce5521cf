// What goes into the schedule tracer's files, shared by the normal and the signal-time save; all
// of it is signal-safe.
#include "utrace/tracer/tracer_schedule.h"

#include <cstring>

namespace {

// Produces the bytes of text lines and of the start of binary files. Text is built in the caller's
// buffer, while the header and field descriptions go piece by piece through a write function, so
// one routine serves both a file descriptor and a batch. The copy helper adds no terminator; its
// callers use the returned length or a zeroed target.
uint32_t CopyStr(char* dst, uint32_t room, const char* src)
{
    uint32_t n = 0;
    while (n < room && src[n] != '\0') {
        dst[n] = src[n];
        ++n;
    }
    return n;
}

const TraceList* ListOf(const RbLog* rb)
{
    return static_cast<const TraceList*>(rb->entry.list);
}

}  // namespace

uint32_t TracerScheduleFormatLine(char* line, const char* timeStr, const char* txt)
{
    const uint32_t len = CopyStr(line, TRACER_TIME_TEXT_LEN, timeStr);
    return len + TracerScheduleLineText(line + len, txt, RB_LOG_MAX_MSG_TXT_SIZE);
}

// With room 8, "ab" becomes "ab" plus a newline and returns 3, a text already ending in a newline
// is unchanged, and an empty text returns 0. If no zero byte lies within room, the newline lands
// at out[room], hence the extra byte.
uint32_t TracerScheduleLineText(char* out, const char* txt, uint32_t room)
{
    const void* end = std::memchr(txt, '\0', room);
    uint32_t len = end != nullptr ? static_cast<uint32_t>(static_cast<const char*>(end) - txt) : room;
    std::memcpy(out, txt, len);
    if (len != 0 && out[len - 1U] != '\n') {
        out[len++] = '\n';
    }
    return len;
}

bool TracerScheduleIsBinary(const RbLog* rb)
{
    const TraceList* list = ListOf(rb);
    return list != nullptr && list->cnt != 0;
}

TracerStructResult TracerScheduleSaveStruct(const RbLog* rb, TracerWriteFunc write, void* sink)
{
    TraceLogCtrl ctrl = {};
    ctrl.magic = TRACE_LOG_CTRL_MAGIC;
    ctrl.version = TRACE_LOG_CTRL_VERSION;
    ctrl.realTime = rb->head.realTime;
    const TraceList* list = ListOf(rb);
    // Tells a reader how many field descriptions follow the header.
    ctrl.num = list != nullptr ? list->cnt : 0U;
    (void)CopyStr(ctrl.name, TRACE_NAME_LEN - 1U, rb->entry.name);
    if (!write(sink, reinterpret_cast<const char*>(&ctrl), sizeof(ctrl))) {
        return TRACER_STRUCT_CTRL_FAILED;
    }
    if (list == nullptr) {
        return TRACER_STRUCT_OK;
    }
    // The list is circular and ends at its own head. The cast relies on the link being at the
    // start of TraceListNode.
    for (const ListHead* link = list->list.next; link != &list->list; link = link->next) {
        const void* field = reinterpret_cast<const TraceListNode*>(link)->data;
        if (field == nullptr || !write(sink, static_cast<const char*>(field), sizeof(TraceStructField))) {
            return TRACER_STRUCT_FIELD_FAILED;
        }
    }
    return TRACER_STRUCT_OK;
}
