/*
 * Keeps pointers in a circular doubly linked list guarded by a lock of its own. Inserting links a
 * new node just before the head and taking out unlinks the one just after it, so elements leave in
 * the order they came. The head is a bare link without an element: a walk starts at its next link
 * and ends on meeting the head again. TraceListInit has to run first, since it closes the circle
 * and sets up the lock.
 */
#include "utrace/util/trace_list.h"

#include "utils/trace_system.h"
#include "utrace/util/trace_log.h"

namespace {

constexpr uint32_t kMaxListCount = 0xFFFFFFFEU;

void ListInit(ListHead* head)
{
    head->next = head;
    head->prev = head;
}

void ListAdd(ListHead* entry, ListHead* prev, ListHead* next)
{
    // On an empty list prev and next are both the head, so these writes leave head and entry
    // pointing at each other in both directions.
    next->prev = entry;
    entry->next = next;
    entry->prev = prev;
    prev->next = entry;
}

void ListAddBeforeEntry(ListHead* entry, ListHead* head)
{
    ListAdd(entry, head->prev, head);
}

void ListDel(ListHead* prev, ListHead* next)
{
    next->prev = prev;
    prev->next = next;
}

void ListDelEntry(ListHead* entry)
{
    ListDel(entry->prev, entry->next);
    // The entry now points at itself, so a walk that goes on past it must have read its next link
    // before.
    ListInit(entry);
}

bool ListEmpty(const ListHead* head)
{
    return head->next == head;
}

TraceListNode* NodeOf(ListHead* link)
{
    return reinterpret_cast<TraceListNode*>(link);
}

TraStatus TraceListCmpData(const void* nodeData, const void* arg)
{
    // Compares addresses, not contents: two equal strings in different buffers do not match.
    return nodeData == arg ? TRACE_SUCCESS : TRACE_FAILURE;
}

bool CheckListAndData(const TraceList* traList, const void* data)
{
    if (traList == nullptr) {
        TRACE_LOG_NULL_PTR("traceList");
        return false;
    }
    if (data == nullptr) {
        TRACE_LOG_NULL_PTR("data");
        return false;
    }
    return true;
}

}  // namespace

// NodeOf casts a link straight to its node, which works only while the link is the first member.
static_assert(offsetof(TraceListNode, list) == 0, "a node is reached from its link");

TraStatus TraceListInit(TraceList* traList)
{
    if (traList == nullptr) {
        return TRACE_FAILURE;
    }
    ListInit(&traList->list);
    traList->cnt = 0;
    TraStatus ret = TraceLockInit(&traList->lock);
    // If the lock could not be set up, valid stays false and TraceListDestory returns success
    // without touching that lock.
    traList->valid = ret == TRACE_SUCCESS;
    return ret;
}

TraStatus TraceListDestory(TraceList* traList)
{
    if (traList == nullptr || !traList->valid) {
        return TRACE_SUCCESS;
    }
    while (true) {
        (void)TraceLockGet(&traList->lock);
        bool empty = ListEmpty(&traList->list);
        (void)TraceLockRelease(&traList->lock);
        if (empty) {
            break;
        }
        // The lock is released before this call because TraceListTakeOut takes it for itself. It
        // frees the node and hands back the element, which is freed here.
        TraceFree(TraceListTakeOut(traList));
    }
    traList->valid = false;
    return TraceLockDestroy(&traList->lock);
}

TraStatus TraceListInsert(TraceList* traList, const void* data)
{
    if (traList == nullptr) {
        TRACE_LOG_NULL_PTR("traList");
        return TRACE_FAILURE;
    }
    if (data == nullptr) {
        TRACE_LOG_NULL_PTR("data");
        return TRACE_FAILURE;
    }
    auto* node = static_cast<TraceListNode*>(TraceMalloc(sizeof(TraceListNode)));
    if (node == nullptr) {
        TRACE_LOGE("malloc list node failed.");
        return TRACE_FAILURE;
    }
    node->data = data;
    (void)TraceLockGet(&traList->lock);
    // Keeps cnt from wrapping to 0: at 0xFFFFFFFD an insert still succeeds, at 0xFFFFFFFE it is
    // refused. Only the node is freed then, so data stays with the caller.
    if (traList->cnt >= kMaxListCount) {
        (void)TraceLockRelease(&traList->lock);
        TraceFree(node);
        return TRACE_FAILURE;
    }
    ListAddBeforeEntry(&node->list, &traList->list);
    traList->cnt++;
    (void)TraceLockRelease(&traList->lock);
    return TRACE_SUCCESS;
}

void* TraceListTakeOut(TraceList* traList)
{
    if (traList == nullptr) {
        TRACE_LOG_NULL_PTR("traList");
        return nullptr;
    }
    TraceListNode* node = nullptr;
    (void)TraceLockGet(&traList->lock);
    if (!ListEmpty(&traList->list)) {
        node = NodeOf(traList->list.next);
        ListDelEntry(&node->list);
        traList->cnt--;
    }
    (void)TraceLockRelease(&traList->lock);
    if (node == nullptr) {
        return nullptr;
    }
    void* data = const_cast<void*>(node->data);
    TraceFree(node);
    return data;
}

void TraceListForEachNolock(TraceList* traList, TraceListElemFunc func)
{
    if (traList == nullptr || func == nullptr) {
        return;
    }
    // The next link is read after func returns, so func must not remove or free the current node.
    for (ListHead* link = traList->list.next; link != &traList->list; link = link->next) {
        (void)func(NodeOf(link)->data);
    }
}

void* TraceListForEach(TraceList* traList, TraceListCmpFunc func, const void* arg)
{
    if (traList == nullptr) {
        TRACE_LOG_NULL_PTR("traList");
        return nullptr;
    }
    if (func == nullptr) {
        TRACE_LOG_NULL_PTR("func");
        return nullptr;
    }
    const void* found = nullptr;
    (void)TraceLockGet(&traList->lock);
    for (ListHead* link = traList->list.next; link != &traList->list; link = link->next) {
        // func runs with the lock held, so a slow one holds up other threads that use this list.
        if (func(NodeOf(link)->data, arg) == TRACE_SUCCESS) {
            found = NodeOf(link)->data;
            break;
        }
    }
    (void)TraceLockRelease(&traList->lock);
    return const_cast<void*>(found);
}

void* TraceListGetNode(TraceList* traList, const void* data)
{
    return TraceListForEach(traList, TraceListCmpData, data);
}

TraStatus TraceListRemove(TraceList* traList, const void* data)
{
    if (!CheckListAndData(traList, data)) {
        return TRACE_FAILURE;
    }
    TraceListNode* removed = nullptr;
    (void)TraceLockGet(&traList->lock);
    for (ListHead* link = traList->list.next; link != &traList->list; link = link->next) {
        // Only the first match goes: removing A from A, B, A leaves B, A. The element itself is
        // not freed.
        if (NodeOf(link)->data == data) {
            removed = NodeOf(link);
            ListDelEntry(link);
            traList->cnt--;
            break;
        }
    }
    (void)TraceLockRelease(&traList->lock);
    TraceFree(removed);
    return removed != nullptr ? TRACE_SUCCESS : TRACE_FAILURE;
}

TraStatus TraceListRemoveAll(TraceList* traList, const void* data, TraceListElemFunc func)
{
    if (!CheckListAndData(traList, data)) {
        return TRACE_FAILURE;
    }
    bool any = false;
    (void)TraceLockGet(&traList->lock);
    ListHead* link = traList->list.next;
    while (link != &traList->list) {
        // Read before the node is unlinked and freed, as link->next is of no use afterwards.
        ListHead* next = link->next;
        TraceListNode* node = NodeOf(link);
        if (node->data == data) {
            ListDelEntry(link);
            traList->cnt--;
            // Runs once per matching node, under the lock. With A, B, A and data A it gets the
            // same pointer twice, so it must not free it when duplicates are possible.
            if (func != nullptr) {
                (void)func(data);
            }
            TraceFree(node);
            any = true;
        }
        link = next;
    }
    (void)TraceLockRelease(&traList->lock);
    return any ? TRACE_SUCCESS : TRACE_FAILURE;
}
