// Normal saves of the schedule tracer: under the tracer lock, from a sorted copy of each ring, one
// file per object in one directory per save.
#include "utils/trace_system.h"
#include "utils/trace_time.h"
#include "utrace/tracer/tracer_save_file.h"
#include "utrace/tracer/tracer_schedule.h"
#include "utrace/util/trace_log.h"

#include <cstring>

namespace {

// The header and field descriptions are one unit with the file's first record.
bool AppendPiece(void* sink, const char* data, uint32_t len)
{
    return static_cast<TracerSaveFile*>(sink)->Append(data, len, false);
}

// Time strings of the records of one object: the local date and time are converted once per
// second and only the sub-second digits written per record, the same bytes as TimestampToStr.
class LineTime {
public:
    // Readies the date and time of `timestamp`'s second: a local-time conversion when the second
    // is not the last one's.
    TraStatus Prepare(uint64_t timestamp)
    {
        const uint64_t second = timestamp / kNsPerSec;
        if (!valid_ || second != second_) {
            char full[TRACE_TIME_STR_LEN] = {};
            TraStatus ret = TimestampToStr(timestamp, full, sizeof(full));
            if (ret != TRACE_SUCCESS) {
                return ret;
            }
            std::memcpy(prefix_, full, sizeof(prefix_));
            second_ = second;
            valid_ = true;
        }
        return TRACE_SUCCESS;
    }

    // The 28 characters for `timestamp`, prepared last, into `out`.
    void Write(uint64_t timestamp, char* out) const
    {
        std::memcpy(out, prefix_, sizeof(prefix_));
        const uint64_t rest = timestamp % kNsPerSec;
        char* digits = out + sizeof(prefix_);
        PutDigits(digits, rest / 1000000U);
        digits[3] = '.';
        PutDigits(digits + 4, (rest / 1000U) % 1000U);
        digits[7] = ' ';
    }

private:
    static constexpr uint64_t kNsPerSec = 1000000000ULL;

    static void PutDigits(char* out, uint64_t value)
    {
        out[0] = static_cast<char>('0' + value / 100U);
        out[1] = static_cast<char>('0' + value / 10U % 10U);
        out[2] = static_cast<char>('0' + value % 10U);
    }

    // "YYYY-MM-DD hh:mm:ss.", what the second gives.
    char prefix_[TRACER_TIME_TEXT_LEN - 8U] = {};
    uint64_t second_ = 0;
    bool valid_ = false;
};

// The writers answer false when the object's file could not be made or written whole.
// Each line is built in place in the file's batch.
bool TracerScheduleSaveObjData(RbLog* copy, const char* objName, const char* saveTime)
{
    TracerSaveFile file(objName, ".txt", saveTime);
    LineTime lineTime;
    // The text of a record ends at its first zero byte, within all but the last byte of its room.
    const uint32_t room = copy->head.msgTxtSize - 1U;
    while (true) {
        char* record = nullptr;
        uint32_t len = 0;
        RbMsgHead head = {};
        uint64_t time = 0;
        TraStatus ret = TraceRbLogReadOriRbMsg(copy, &record, &len);
        if (ret == TRACE_SUCCESS) {
            std::memcpy(&head, record, sizeof(head));
            time = TraceRbLogMsgTime(copy, head.cycle);
            ret = lineTime.Prepare(time);
        }
        if (ret != TRACE_SUCCESS) {
            if (ret != TRACE_RING_BUFFER_EMPTY) {
                TRACE_LOGE("read log msg failed, ret : %d", ret);
            }
            break;
        }
        char* line = file.Started() || file.Start() ? file.Reserve() : nullptr;
        if (line == nullptr) {
            break;
        }
        // Straight into the batch: a time built apart and then copied stalls on its own stores.
        lineTime.Write(time, line);
        const uint32_t txtRoom = head.txtSize < room ? head.txtSize : room;
        if (!file.Commit(TRACER_TIME_TEXT_LEN + TracerScheduleLineText(line + TRACER_TIME_TEXT_LEN,
                                                                      record + sizeof(RbMsgHead), txtRoom))) {
            break;
        }
    }
    return file.Finish();
}

bool TracerScheduleSaveObjBinData(RbLog* copy, const char* objName, const char* saveTime)
{
    TracerSaveFile file(objName, ".bin", saveTime);
    while (true) {
        char* record = nullptr;
        uint32_t len = 0;
        TraStatus ret = TraceRbLogReadOriRbMsg(copy, &record, &len);
        if (ret != TRACE_SUCCESS) {
            if (ret != TRACE_RING_BUFFER_EMPTY) {
                TRACE_LOGE("read log msg failed, ret : %d", ret);
            }
            break;
        }
        if (!file.Started()) {
            if (!file.Start()) {
                break;
            }
            TracerStructResult written = TracerScheduleSaveStruct(copy, AppendPiece, &file);
            if (written != TRACER_STRUCT_OK) {
                if (written == TRACER_STRUCT_CTRL_FAILED) {
                    TRACE_LOGE("write log ctrl failed, object name=%s.", objName);
                } else {
                    TRACE_LOGE("write trace struct failed, object name=%s.", objName);
                }
                TRACE_LOGE("get file fd failed, object name=%s.", objName);
                break;
            }
        }
        if (!file.Append(record, len)) {
            break;
        }
    }
    return file.Finish();
}

// One buffer for the ring copies of every object and save, kept until tracer shut-down, so that a
// save neither allocates nor clears a copy per object. Used under the tracer lock only.
struct CopyBuffer {
    void* block = nullptr;
    size_t size = 0;
};

CopyBuffer& TheCopyBuffer()
{
    static CopyBuffer buffer;
    return buffer;
}

// The copy's own field list goes; the copy stays in the buffer for the next one.
void ReleaseCopy(RbLog* copy, const RbLog* live)
{
    TraceList* list = TraceRbLogGetStructEntryList(copy);
    if (list != nullptr && list != TraceRbLogGetStructEntryList(live)) {
        (void)TraceListDestory(list);
        TraceFree(list);
    }
}

// Writes one object from a copy of its ring; -1 when no copy could be taken or its file could not
// be made or written whole.
TraStatus SaveFromCopy(const TracerObject* obj, const char* saveTime)
{
    const auto* live = static_cast<const RbLog*>(obj->data);
    RbLog* copy = nullptr;
    CopyBuffer& buffer = TheCopyBuffer();
    if (live == nullptr || TraceRbLogGetCopyInBuffer(&copy, &buffer.block, &buffer.size, live) != TRACE_SUCCESS) {
        TRACE_LOGE("get copy of ring buffer failed.");
        return TRACE_FAILURE;
    }
    const bool saved = TracerScheduleIsBinary(copy) ? TracerScheduleSaveObjBinData(copy, obj->name, saveTime)
                                                    : TracerScheduleSaveObjData(copy, obj->name, saveTime);
    ReleaseCopy(copy, live);
    return saved ? TRACE_SUCCESS : TRACE_FAILURE;
}

bool IsOwnWorking(const TracerObject* obj)
{
    return __atomic_load_n(&obj->status, __ATOMIC_RELAXED) == OBJ_STATUS_WORKING && obj->pid == TraceGetPid();
}

}  // namespace

bool TracerScheduleSaveTimeStr(char* timeStr)
{
    TraStatus ret = TimestampToFileStr(GetRealTime(), timeStr, TRACE_TIME_STR_LEN);
    if (ret != TRACE_SUCCESS) {
        TraceErrText err = TraceGetErrText();
        TRACE_LOGE("get time string failed, ret=%d, strerr=%s.", ret, err.text);
        return false;
    }
    return true;
}

void TracerScheduleSaveRelease(void)
{
    CopyBuffer& buffer = TheCopyBuffer();
    TraceFree(buffer.block);
    buffer = CopyBuffer{};
}

TraStatus TracerScheduleSaveObject(TracerObject* obj, const char* timestamp)
{
    if (obj == nullptr || timestamp == nullptr) {
        TRACE_LOG_NULL_PTR(obj == nullptr ? "obj" : "timestamp");
        return TRACE_FAILURE;
    }
    return IsOwnWorking(obj) ? SaveFromCopy(obj, timestamp) : TRACE_SUCCESS;
}

TraStatus TracerScheduleSave(Tracer* tracer, TracerObject* obj)
{
    char timeStr[TRACE_TIME_STR_LEN] = {};
    if (!TracerScheduleSaveTimeStr(timeStr)) {
        return TRACE_FAILURE;
    }
    TracerMgr* mgr = __atomic_load_n(&tracer->mgr, __ATOMIC_ACQUIRE);
    TraStatus result = TRACE_SUCCESS;
    (void)TraceLockGet(&mgr->lock);
    if (obj != nullptr) {
        result = TracerScheduleSaveObject(obj, timeStr);
    } else {
        // Every object gets its chance: one that cannot be written keeps no other from its file.
        for (TracerObject& slot : mgr->obj) {
            if (TracerScheduleSaveObject(&slot, timeStr) != TRACE_SUCCESS) {
                result = TRACE_FAILURE;
            }
        }
    }
    (void)TraceLockRelease(&mgr->lock);
    return result;
}

TraStatus TracerScheduleExitSave(const TracerObject* obj)
{
    if (obj->pid != TraceGetPid() || obj->data == nullptr) {
        return TRACE_FAILURE;
    }
    char timeStr[TRACE_TIME_STR_LEN] = {};
    if (!TracerScheduleSaveTimeStr(timeStr)) {
        return TRACE_FAILURE;
    }
    return SaveFromCopy(obj, timeStr);
}
