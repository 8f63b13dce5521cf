/*
 * Keeps named events in a list and, when one is reported, saves the tracer and the trace objects
 * bound to it. A handle is the address of the event's node, and EventScope takes the lock and
 * looks that address up before the node is used. A report copies the node under the lock and then
 * calls the copy's processFunc, TraceEventSave, which asks the binder for the saves.
 * TraceEventInit has to come first, since creates, binds and reports are refused without its
 * manager. A binder must be set before an object can be bound or a report can save.
 */
#include "utrace/event/trace_event.h"

#include "cbnd/cbnd.h"
#include "utils/trace_lock.h"
#include "utils/trace_system.h"
#include "utrace/util/trace_list.h"
#include "utrace/util/trace_log.h"

#include <cstring>

namespace {

typedef struct {
    TraceList eventList;
    TraceList saveList;
    TraceLock lock;  // the event lock
} TraceEventsMgr;

TraceEventsMgr* g_eventsMgr = nullptr;
const TraceEventBinder* g_binder = nullptr;  // atomic pointer: set by the tracer layer

// The acquire load pairs with the release store in TraceEventSetBinder, so a thread that sees the
// pointer also sees the table filled in before it. Callers must test for NULL.
const TraceEventBinder* Binder()
{
    const TraceEventBinder* binder = __atomic_load_n(&g_binder, __ATOMIC_ACQUIRE);
    if (binder == nullptr) {
        TRACE_LOGE("tracer manager has not been inited or has been finalized");
    }
    return binder;
}

bool CheckEventNameValid(const char* eventName)
{
    if (eventName == nullptr) {
        TRACE_LOGE("invalid name NULL");
        return false;
    }
    if (std::strlen(eventName) >= TRACE_NAME_LEN) {
        TRACE_LOGE("size of event name exceeds the upper limit of %d", static_cast<int32_t>(TRACE_NAME_LEN));
        return false;
    }
    return true;
}

// Under the event lock: the node of a handle that is in the list, else NULL after its record.
TraceEventNode* CheckEventHandleValid(TraceEventsMgr* mgr, TraEventHandle eventHandle)
{
    void* node = nullptr;
    if (eventHandle > 0 && mgr != nullptr) {
        // The handle is searched for as a plain address before this code reads through it. The
        // node found stays valid only while the caller holds the lock, because TraceEventDestroy
        // frees nodes under it.
        node = TraceListGetNode(&mgr->eventList, reinterpret_cast<const void*>(eventHandle));
    }
    if (node == nullptr) {
        TRACE_LOGE("invalid event handle %lld", static_cast<long long>(eventHandle));
    }
    return static_cast<TraceEventNode*>(node);
}

// The event lock held for a scope, with the node that a handle names (NULL after the refusal's
// record when the handle is not in the list or there are no events).
class EventScope {
public:
    // The global is read once into mgr_, so the destructor releases the same manager's lock that
    // was taken here. node_ is filled in the body because the list may be searched only once the
    // lock is held.
    explicit EventScope(TraEventHandle eventHandle) : mgr_(g_eventsMgr)
    {
        if (mgr_ != nullptr) {
            (void)TraceLockGet(&mgr_->lock);
        }
        node_ = CheckEventHandleValid(mgr_, eventHandle);
    }
    ~EventScope()
    {
        if (mgr_ != nullptr) {
            (void)TraceLockRelease(&mgr_->lock);
        }
    }
    EventScope(const EventScope&) = delete;
    EventScope& operator=(const EventScope&) = delete;
    TraceEventsMgr* Mgr() const { return mgr_; }
    TraceEventNode* Node() const { return node_; }

private:
    TraceEventsMgr* mgr_;
    TraceEventNode* node_ = nullptr;
};

bool CheckEventAttrValid(const TraceEventAttr* attr)
{
    if (attr == nullptr) {
        TRACE_LOGE("invalid event attr NULL");
        return false;
    }
    if (attr->processType > TRACE_EVENT_PROCESS_TYPE_MAX) {
        TRACE_LOGE("processType out of range [0, %u]", TRACE_EVENT_PROCESS_TYPE_MAX);
        return false;
    }
    TRACE_RUN_LOGI("limitedNum %u, processType %u ", static_cast<uint32_t>(attr->limitedNum),
                   static_cast<uint32_t>(attr->processType));
    return true;
}

TraStatus TraceEventCompareName(const void* nodeData, const void* arg)
{
    const auto* node = static_cast<const TraceEventNode*>(nodeData);
    return std::strcmp(node->eventName, static_cast<const char*>(arg)) == 0 ? TRACE_SUCCESS : TRACE_FAILURE;
}

TraceEventNode* FindByName(TraceEventsMgr* mgr, const char* eventName)
{
    return static_cast<TraceEventNode*>(TraceListForEach(&mgr->eventList, TraceEventCompareName, eventName));
}

// What the save of a report needs, copied under the event lock; the save itself, with its file
// writing, runs after the lock is released, so that other threads' event calls do not wait for it.
typedef struct {
    TraEventHandle handle;
    TraceEventNode node;
} TraceEventReportInfo;

// Runs without the event lock on the copy made by TraceEventReport. A failed save is logged and
// remembered but does not stop the rest: if the tracer fails and three objects are bound, all
// three are still tried, and the result is TRACE_FAILURE.
TraStatus TraceEventSave(const void* data)
{
    const auto* info = static_cast<const TraceEventReportInfo*>(data);
    if (info == nullptr) {
        return TRACE_SUCCESS;
    }
    const TraceEventNode* node = &info->node;
    const TraceEventBinder* binder = Binder();
    if (binder == nullptr) {
        return TRACE_FAILURE;
    }
    TraStatus result = TRACE_SUCCESS;
    if (node->relatedTracer != 0) {
        if (binder->saveTracer(node->relatedTracer) != TRACE_SUCCESS) {
            TRACE_LOGE("save trace for event %s failed", node->eventName);
            result = TRACE_FAILURE;
        } else {
            TRACE_LOGD("save trace for event %s", node->eventName);
        }
    }
    for (uint8_t i = 0; i < node->relatedTraceObjNum; ++i) {
        char objName[TRACE_NAME_LEN];
        if (binder->saveObject(node->relatedTraceObj[i], info->handle, objName) != TRACE_SUCCESS) {
            TRACE_LOGE("save trace for event %s handle %s failed", node->eventName, objName);
            result = TRACE_FAILURE;
        } else {
            TRACE_LOGD("save trace %s for event %s", objName, node->eventName);
        }
    }
    return result;
}

// Needs the event lock, as it reads and advances reportNum. With limitedNum 2 the counter reaches
// 2 after two reports, and the third finds 2 >= 2 and is dropped. With limitedNum 0 the counter
// stands still, so those reports do not count against a limit set later.
bool TraceEventReportNumLimited(TraceEventNode* node)
{
    if (node->attr.limitedNum != 0 && node->reportNum >= node->attr.limitedNum) {
        TRACE_LOGW("the number of trace event[%s] reports has reached the upper limit %hu, ignored", node->eventName,
                   node->attr.limitedNum);
        return true;
    }
    if (node->attr.limitedNum != 0) {
        node->reportNum++;
    }
    return false;
}

// Drops every entry of `handle` from the event's objects, keeping the order of the rest.
void RemoveObject(TraceEventNode* node, TraHandle handle)
{
    // Compacts in place: kept does not run ahead of i, so an entry is read before its place is
    // reused. Dropping 7 from 7, 9, 7, 4 leaves 9, 4, two zeroed places and a count of 2.
    uint8_t kept = 0;
    for (uint8_t i = 0; i < node->relatedTraceObjNum; ++i) {
        if (node->relatedTraceObj[i] != handle) {
            node->relatedTraceObj[kept++] = node->relatedTraceObj[i];
        }
    }
    for (uint8_t i = kept; i < node->relatedTraceObjNum; ++i) {
        node->relatedTraceObj[i] = 0;
    }
    node->relatedTraceObjNum = kept;
}

// A list walk that drops `handle` (at `arg`) from every event; it never reports a match.
TraStatus RemoveObjectFromNode(const void* nodeData, const void* arg)
{
    // Nodes come from TraceMalloc and are writable, so the const of the walk may be cast away.
    // Returning TRACE_SUCCESS would end the walk at the first event.
    RemoveObject(static_cast<TraceEventNode*>(const_cast<void*>(nodeData)), *static_cast<const TraHandle*>(arg));
    return TRACE_FAILURE;
}

}  // namespace

// Stores the pointer and copies nothing, so the table has to outlive its use. A save that has
// already loaded the old table goes on using it.
void TraceEventSetBinder(const TraceEventBinder* binder)
{
    __atomic_store_n(&g_binder, binder, __ATOMIC_RELEASE);
}

// The manager is built privately and published last, and a failure undoes the earlier steps in
// reverse. The global is a plain pointer, so this must run before other threads use events.
TraStatus TraceEventInit(void)
{
    auto* mgr = static_cast<TraceEventsMgr*>(TraceMalloc(sizeof(TraceEventsMgr)));
    if (mgr == nullptr) {
        TraceErrText err = TraceGetErrText();
        TRACE_LOGE("malloc g_eventsMgr failed, strerr=%s.", err.text);
        return TRACE_FAILURE;
    }
    TraStatus ret = TraceListInit(&mgr->eventList);
    if (ret != TRACE_SUCCESS) {
        TRACE_LOGE("init event list failed, ret=%d.", ret);
        TraceFree(mgr);
        return TRACE_FAILURE;
    }
    ret = TraceListInit(&mgr->saveList);
    if (ret == TRACE_SUCCESS) {
        ret = TraceLockInit(&mgr->lock);
        if (ret != TRACE_SUCCESS) {
            (void)TraceListDestory(&mgr->saveList);
        }
    }
    if (ret != TRACE_SUCCESS) {
        TRACE_LOGE("init save list failed, ret=%d.", ret);
        (void)TraceListDestory(&mgr->eventList);
        TraceFree(mgr);
        return TRACE_FAILURE;
    }
    g_eventsMgr = mgr;
    TRACE_LOGI("init trace event success");
    return TRACE_SUCCESS;
}

// A second call finds NULL and returns. The event lock is not taken, so no other thread may still
// be inside an event call.
void TraceEventExit(void)
{
    TraceEventsMgr* mgr = g_eventsMgr;
    if (mgr == nullptr) {
        return;
    }
    g_eventsMgr = nullptr;
    (void)TraceListDestory(&mgr->saveList);
    (void)TraceListDestory(&mgr->eventList);
    (void)TraceLockDestroy(&mgr->lock);
    TraceFree(mgr);
}

TraEventHandle TraceEventCreate(const char* eventName)
{
    if (!CheckEventNameValid(eventName)) {
        TRACE_LOGE("vtrace create event failed");
        return TRACE_FAILURE;
    }
    TraceEventsMgr* mgr = g_eventsMgr;
    if (mgr == nullptr) {
        TRACE_LOGE("g_eventsMgr has not been init successfully.");
        return TRACE_FAILURE;
    }
    // The duplicate test and the insertion form one locked step.
    TraceLockGuard lock(&mgr->lock);
    if (FindByName(mgr, eventName) != nullptr) {
        TRACE_LOGE("duplicated trace event name %s", eventName);
        return TRACE_FAILURE;
    }
    // Only the name and processFunc are filled in below. The bindings, attributes and reportNum
    // must already be zero in what TraceMalloc returns, or a new event would seem bound or
    // limited.
    auto* node = static_cast<TraceEventNode*>(TraceMalloc(sizeof(TraceEventNode)));
    if (node == nullptr) {
        TraceErrText err = TraceGetErrText();
        TRACE_LOGE("malloc node failed, strerr=%s.", err.text);
        return TRACE_FAILURE;
    }
    errno_t rc = strcpy_s(node->eventName, sizeof(node->eventName), eventName);
    if (rc != CBND_EOK) {
        TRACE_LOGE("strcpy_s event_name [%s] failed, ret : %d", eventName, rc);
        TraceFree(node);
        return TRACE_FAILURE;
    }
    node->processFunc = TraceEventSave;
    TraStatus ret = TraceListInsert(&mgr->eventList, node);
    if (ret != TRACE_SUCCESS) {
        TRACE_LOGE("insert node to event list failed, ret=%d.", ret);
        TraceFree(node);
        return TRACE_FAILURE;
    }
    TRACE_LOGD("insert event %s to event list", eventName);
    return reinterpret_cast<TraEventHandle>(node);
}

// The lock ends with the return, so the handle does not pin the event: another thread may destroy
// it first. Later calls therefore look the handle up again.
TraEventHandle TraceEventGetHandle(const char* eventName)
{
    if (!CheckEventNameValid(eventName)) {
        TRACE_LOGE("vtrace get event handle failed");
        return TRACE_FAILURE;
    }
    TraceEventsMgr* mgr = g_eventsMgr;
    if (mgr == nullptr) {
        TRACE_LOG_NULL_PTR("traList");
        return TRACE_FAILURE;
    }
    TraceLockGuard lock(&mgr->lock);
    TraceEventNode* node = FindByName(mgr, eventName);
    return node != nullptr ? reinterpret_cast<TraEventHandle>(node) : TRACE_FAILURE;
}

// The object sides are unbound first, then the node leaves both lists, and it is freed while the
// lock is still held. The tracer binding is just a value in the node and needs no call to undo it.
void TraceEventDestroy(TraEventHandle eventHandle)
{
    EventScope scope(eventHandle);
    TraceEventsMgr* mgr = scope.Mgr();
    TraceEventNode* node = scope.Node();
    if (node == nullptr) {
        TRACE_LOGE("vtrace destroy event failed");
        return;
    }
    // Loaded directly and not through Binder(), because a destroy without a binder is no error:
    // the loop is skipped and the event still goes.
    const TraceEventBinder* binder = __atomic_load_n(&g_binder, __ATOMIC_ACQUIRE);
    for (uint8_t i = 0; binder != nullptr && i < node->relatedTraceObjNum; ++i) {
        (void)binder->unbindObject(node->relatedTraceObj[i], eventHandle);
    }
    (void)TraceListRemoveAll(&mgr->saveList, node, nullptr);
    if (TraceListRemove(&mgr->eventList, node) != TRACE_SUCCESS) {
        TRACE_LOGE("remove event from event list failed.");
    } else {
        TRACE_LOGD("delele event %s from event list", node->eventName);
    }
    TraceFree(node);
}

TraStatus TraceEventBindTracer(TraEventHandle eventHandle, TracerHandle tracer)
{
    EventScope scope(eventHandle);
    TraceEventNode* node = scope.Node();
    if (node == nullptr) {
        TRACE_LOGE("vtrace event bind tracer failed");
        return TRACE_INVALID_PARAM;
    }
    if (node->relatedTracer != 0) {
        TRACE_LOGE("event %s has been bound to tracer", node->eventName);
        return TRACE_FAILURE;
    }
    node->relatedTracer = tracer;
    return TRACE_SUCCESS;
}

TraStatus TraceEventUnbindTracer(TraEventHandle eventHandle, TracerHandle tracer)
{
    EventScope scope(eventHandle);
    TraceEventNode* node = scope.Node();
    if (node == nullptr) {
        return TRACE_INVALID_PARAM;
    }
    if (node->relatedTracer != tracer) {
        TRACE_LOGE("event %s has not been bound to tracer", node->eventName);
        return TRACE_FAILURE;
    }
    node->relatedTracer = 0;
    return TRACE_SUCCESS;
}

TraStatus TraceEventBindTrace(TraEventHandle eventHandle, TraHandle handle)
{
    EventScope scope(eventHandle);
    TraceEventNode* node = scope.Node();
    if (node == nullptr) {
        TRACE_LOGE("vtrace event bind trace failed");
        return TRACE_INVALID_PARAM;
    }
    // Tested before the binder is asked, so a refusal leaves no object side to undo. The fifth
    // bind finds a count of 4 and passes; the sixth finds 5 and fails.
    if (node->relatedTraceObjNum >= TRACE_EVENT_OBJ_MAX) {
        TRACE_LOGE("trace bound to event exceeds the upper limit %u", TRACE_EVENT_OBJ_MAX);
        return TRACE_FAILURE;
    }
    const TraceEventBinder* binder = Binder();
    if (binder == nullptr) {
        return TRACE_FAILURE;
    }
    // The entry is added only after the object side has accepted, so the event does not list an
    // object that refused it. The binder's own error code goes back to the caller.
    TraStatus ret = binder->bindObject(handle, eventHandle);
    if (ret != TRACE_SUCCESS) {
        return ret;
    }
    node->relatedTraceObj[node->relatedTraceObjNum++] = handle;
    return TRACE_SUCCESS;
}

TraStatus TraceEventUnbindTrace(TraEventHandle eventHandle, TraHandle handle)
{
    EventScope scope(eventHandle);
    TraceEventNode* node = scope.Node();
    if (node == nullptr) {
        TRACE_LOGE("vtrace event unbind trace failed");
        return TRACE_INVALID_PARAM;
    }
    if (handle < 0) {
        TRACE_LOGE("invalid param handle %lld", static_cast<long long>(handle));
        return TRACE_INVALID_PARAM;
    }
    RemoveObject(node, handle);
    return TRACE_SUCCESS;
}

// Pairs with TraceEventForkUnlock. Init or exit must not come between the two, as each reads
// g_eventsMgr afresh.
void TraceEventForkLock()
{
    TraceEventsMgr* mgr = g_eventsMgr;
    if (mgr != nullptr) {
        (void)TraceLockGet(&mgr->lock);
    }
}

void TraceEventForkUnlock()
{
    TraceEventsMgr* mgr = g_eventsMgr;
    if (mgr != nullptr) {
        (void)TraceLockRelease(&mgr->lock);
    }
}

// Takes the event lock itself, so the caller must not hold a tracer lock, or the lock order would
// be reversed.
void TraceEventUnbindObject(TraHandle handle)
{
    TraceEventsMgr* mgr = g_eventsMgr;
    if (mgr == nullptr) {
        return;
    }
    TraceLockGuard lock(&mgr->lock);
    (void)TraceListForEach(&mgr->eventList, RemoveObjectFromNode, &handle);
}

// Replaces the whole attribute block but keeps reportNum. After two counted reports, a limit
// raised to 5 lets three more through, and a limit of 1 stops the next one.
TraStatus TraceEventSetAttr(TraEventHandle eventHandle, const TraceEventAttr* attr)
{
    EventScope scope(eventHandle);
    TraceEventNode* node = scope.Node();
    if (node == nullptr || !CheckEventAttrValid(attr)) {
        return TRACE_INVALID_PARAM;
    }
    errno_t rc = memcpy_s(&node->attr, sizeof(node->attr), attr, sizeof(*attr));
    if (rc != CBND_EOK) {
        TRACE_LOGE("memcpy attr failed, ret : %d", rc);
        return TRACE_FAILURE;
    }
    TRACE_LOGI("set trace event attr limitedNum : %d, processType : %d", static_cast<int32_t>(attr->limitedNum),
               static_cast<int32_t>(attr->processType));
    return TRACE_SUCCESS;
}

TraStatus TraceEventReport(TraEventHandle eventHandle)
{
    TraceEventReportInfo info;
    {
        EventScope scope(eventHandle);
        TraceEventNode* node = scope.Node();
        if (node == nullptr) {
            TRACE_LOGE("vtrace event report failed");
            return TRACE_FAILURE;
        }
        // Checked before the limit, so a report with nothing to save does not use up the count.
        if (node->relatedTraceObjNum == 0 && node->relatedTracer == 0) {
            TRACE_LOGW("trace event [%s] has not been bound to tracer, ignored", node->eventName);
            return TRACE_SUCCESS;
        }
        if (TraceEventReportNumLimited(node)) {
            return TRACE_SUCCESS;
        }
        info.handle = eventHandle;
        // A full copy keeps the name, bindings and processFunc usable even if another thread
        // destroys the event once the scope ends.
        info.node = *node;
    }
    // Objects unbound or destroyed from here on are skipped by the save: it judges each binding
    // again under the object's tracer lock.
    return info.node.processFunc(&info);
}
