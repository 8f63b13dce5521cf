// Binary record layouts: a named entry with an ordered list of field descriptions.
#include "cbnd/cbnd.h"
#include "utils/trace_system.h"
#include "utrace/tracer/tracer.h"
#include "utrace/util/trace_log.h"

namespace {

// Layout and field names keep at most 30 characters.
constexpr size_t kStructNameLimit = TRACE_NAME_LEN - 1U;

// Accepts 0 to 2 and 10 to 12; the values 3 to 9 between them are refused.
bool IsKnownType(uint8_t type)
{
    return type == 0 || type == 1 || type == 2 || type == 10 || type == 11 || type == 12;
}

// Checks a field before anything is allocated for it. The entry must already hold a list from
// TracerStructEntryListInit.
TraStatus TracerStructParamCheck(const TraceStructEntry* entry, const char* name, uint8_t type, uint8_t mode,
                                 uint8_t bytes, uint64_t length)
{
    if (entry == nullptr || entry->list == nullptr) {
        TRACE_LOGE("entry is invalid, please init entry first.");
        return TRACE_FAILURE;
    }
    if (name == nullptr) {
        TRACE_LOGE("field name is invalid.");
        return TRACE_FAILURE;
    }
    // With bytes 4, a length of 4 or 8 passes and 2 is refused; a length of 0 passes only when
    // bytes is 0 too.
    if (length < bytes) {
        TRACE_LOGE("struct length invalid, length[%llu] must not less then bytes[%u]",
                   static_cast<unsigned long long>(length), static_cast<uint32_t>(bytes));
        return TRACE_FAILURE;
    }
    if (!IsKnownType(type)) {
        TRACE_LOGE("struct type[%u] is invalid.", static_cast<uint32_t>(type));
        return TRACE_FAILURE;
    }
    if (mode > 3U) {
        TRACE_LOGE("struct mode[%u] is invalid.", static_cast<uint32_t>(mode));
        return TRACE_FAILURE;
    }
    return TRACE_SUCCESS;
}

}  // namespace

// The caller owns the returned list and keeps it in entry->list, from where TracerStructEntryExit
// frees it. Null means that nothing was left allocated.
void* TracerStructEntryListInit(void)
{
    auto* list = static_cast<TraceList*>(TraceMalloc(sizeof(TraceList)));
    if (list == nullptr) {
        TRACE_LOGE("malloc for struct entry failed.");
        return nullptr;
    }
    if (TraceListInit(list) != TRACE_SUCCESS) {
        TRACE_LOGE("init trace list failed.");
        TraceFree(list);
        return nullptr;
    }
    return list;
}

void TracerStructEntryName(TraceStructEntry* entry, const char* name)
{
    if (entry == nullptr || name == nullptr) {
        return;
    }
    // The limit of 31 counts the terminator, so 30 characters fit. A longer name is not cut short:
    // the copy fails, the whole name is zeroed and only a warning is logged, leaving the entry
    // usable without a name.
    if (strcpy_s(entry->name, kStructNameLimit, name) != CBND_EOK) {
        TRACE_LOGW("[%s]entry name is invalid.", name);
        (void)memset_s(entry->name, sizeof(entry->name), 0, sizeof(entry->name));
    }
}

// Returns nothing, so a refused or failed field shows only in the log and the entry keeps the
// fields it had.
void TracerStructItemSet(TraceStructEntry* entry, const char* name, uint8_t type, uint8_t mode, uint8_t bytes,
                         uint64_t length)
{
    if (TracerStructParamCheck(entry, name, type, mode, bytes, length) != TRACE_SUCCESS) {
        TRACE_LOGE("input is invalid, add vtrace struct item failed.");
        return;
    }
    // TracerScheduleSaveStruct writes this structure to the file byte for byte, so its layout is
    // part of the binary file format.
    auto* field = static_cast<TraceStructField*>(TraceMalloc(sizeof(TraceStructField)));
    if (field == nullptr) {
        TRACE_LOGE("[%s]malloc for struct field failed, field name = %s.", entry->name, name);
        return;
    }
    if (strcpy_s(field->name, kStructNameLimit, name) != CBND_EOK) {
        TRACE_LOGE("[%s]memcpy for struct field failed, field name = %s.", entry->name, name);
        TraceFree(field);
        return;
    }
    field->type = type;
    field->mode = mode;
    field->bytes = bytes;
    field->length = length;
    // Once inserted, the field belongs to the list; up to that point every failure has to free it
    // here.
    if (TraceListInsert(static_cast<TraceList*>(entry->list), field) != TRACE_SUCCESS) {
        TRACE_LOGE("[%s]trace struct insert to list failed, field name = %s.", entry->name, name);
        TraceFree(field);
    }
}

// Empties the list before freeing the list itself. Clearing the pointer makes a second call
// harmless and lets TracerStructParamCheck refuse fields added afterwards.
void TracerStructEntryExit(TraceStructEntry* entry)
{
    if (entry == nullptr || entry->list == nullptr) {
        return;
    }
    auto* list = static_cast<TraceList*>(entry->list);
    (void)TraceListDestory(list);
    TraceFree(list);
    entry->list = nullptr;
}
