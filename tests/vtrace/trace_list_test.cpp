/*
 * Exercises the locked list of untyped pointers: insertion, taking out, searching, removal,
 * refused arguments and destruction. The fixture gives each test a fresh list and destroys it
 * afterwards. Ownership runs through all of it: a test frees what it has taken out or removed, and
 * leaves the remaining elements to the list. The last test uses a refused allocation to look at
 * the form of a log record.
 */
#include "trace_test_support.h"
#include "utils/trace_system.h"
#include "utrace/util/trace_list.h"

#include <gtest/gtest.h>

namespace {

class TraceListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        velmarlog::ClearRecords();
        ASSERT_EQ(TraceListInit(&list_), TRACE_SUCCESS);
    }
    void TearDown() override { EXPECT_EQ(TraceListDestory(&list_), TRACE_SUCCESS); }

    // Allocated with TraceMalloc because the element may still be in the list when TearDown
    // destroys it; a pointer to a local variable would not do there.
    int* Element(int value)
    {
        int* p = static_cast<int*>(TraceMalloc(sizeof(int)));
        *p = value;
        return p;
    }

    TraceList list_{};
};

// A return of 0 means a match and ends the search.
TraStatus MatchValue(const void* nodeData, const void* arg)
{
    return *static_cast<const int*>(nodeData) == *static_cast<const int*>(arg) ? 0 : -1;
}

int g_removedCalls = 0;
TraStatus CountRemoved(const void*)
{
    ++g_removedCalls;
    return 0;
}

TEST_F(TraceListTest, TakesOutInInsertionOrderAndNullWhenEmpty)
{
    EXPECT_EQ(TraceListTakeOut(&list_), nullptr);
    for (int v : {1, 2, 3}) {
        ASSERT_EQ(TraceListInsert(&list_, Element(v)), TRACE_SUCCESS);
    }
    EXPECT_EQ(list_.cnt, 3U);
    for (int v : {1, 2, 3}) {
        int* p = static_cast<int*>(TraceListTakeOut(&list_));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(*p, v);
        TraceFree(p);
    }
    EXPECT_EQ(TraceListTakeOut(&list_), nullptr);
    EXPECT_EQ(list_.cnt, 0U);
}

TEST_F(TraceListTest, SearchGetNodeAndRemove)
{
    int* a = Element(10);
    int* b = Element(20);
    ASSERT_EQ(TraceListInsert(&list_, a), 0);
    ASSERT_EQ(TraceListInsert(&list_, b), 0);
    int wanted = 20;
    // The search returns the stored pointer itself, not a list node, so it can be compared with b.
    EXPECT_EQ(TraceListForEach(&list_, MatchValue, &wanted), b);
    int missing = 30;
    EXPECT_EQ(TraceListForEach(&list_, MatchValue, &missing), nullptr);
    EXPECT_EQ(TraceListGetNode(&list_, a), a);
    int other = 10;  // equal value, different pointer
    EXPECT_EQ(TraceListGetNode(&list_, &other), nullptr);

    EXPECT_EQ(TraceListRemove(&list_, a), TRACE_SUCCESS);
    EXPECT_EQ(TraceListRemove(&list_, a), TRACE_FAILURE);
    EXPECT_EQ(list_.cnt, 1U);
    // Removing only unlinks the element, so the test has to free it. b is still in the list and is
    // left to TearDown.
    TraceFree(a);
}

TEST_F(TraceListTest, RemoveAllUnlinksEveryCopyAndCallsTheFunctionForEach)
{
    int* shared = Element(5);
    int* kept = Element(6);
    ASSERT_EQ(TraceListInsert(&list_, shared), 0);
    ASSERT_EQ(TraceListInsert(&list_, kept), 0);
    // The same pointer goes in twice. If RemoveAll left one copy behind, the list would still hold
    // memory that the test frees below.
    ASSERT_EQ(TraceListInsert(&list_, shared), 0);
    g_removedCalls = 0;
    EXPECT_EQ(TraceListRemoveAll(&list_, shared, CountRemoved), TRACE_SUCCESS);
    EXPECT_EQ(g_removedCalls, 2);
    EXPECT_EQ(list_.cnt, 1U);
    // With no copy left to remove, the call reports failure.
    EXPECT_EQ(TraceListRemoveAll(&list_, shared, nullptr), TRACE_FAILURE);
    TraceFree(shared);
}

TEST_F(TraceListTest, NullArgumentsAreRefusedWithTheirRecords)
{
    // On the stack on purpose: every call below is refused, so the list never gets hold of it.
    int value = 1;
    EXPECT_EQ(TraceListInsert(nullptr, &value), TRACE_FAILURE);
    EXPECT_EQ(TraceListInsert(&list_, nullptr), TRACE_FAILURE);
    EXPECT_EQ(TraceListTakeOut(nullptr), nullptr);
    EXPECT_EQ(TraceListForEach(&list_, nullptr, &value), nullptr);
    EXPECT_EQ(TraceListRemove(nullptr, &value), TRACE_FAILURE);
    EXPECT_EQ(TraceListRemoveAll(&list_, nullptr, nullptr), TRACE_FAILURE);
    // Six refused calls leave six records. The three calls with a null list account for three of
    // them, under two spellings of the parameter name.
    EXPECT_EQ(vtrace_test::CountMessages(DLOG_ERROR, "invalid ptr parameter [traList](NULL)."), 2);
    EXPECT_EQ(vtrace_test::CountMessages(DLOG_ERROR, "invalid ptr parameter [data](NULL)."), 2);
    EXPECT_EQ(vtrace_test::CountMessages(DLOG_ERROR, "invalid ptr parameter [func](NULL)."), 1);
    EXPECT_EQ(vtrace_test::CountMessages(DLOG_ERROR, "invalid ptr parameter [traceList](NULL)."), 1);
}

TEST(TraceListLifecycle, ListWithoutLockIsNotValidAndDestroyFreesNothing)
{
    // The element and its node live on the stack: freeing either would be caught at once.
    int value = 7;
    TraceListNode node = {{nullptr, nullptr}, &value};
    TraceList invalid{};
    // Links head and node into a ring by hand, as a list with one element would look.
    invalid.list.next = &node.list;
    invalid.list.prev = &node.list;
    node.list.next = &invalid.list;
    node.list.prev = &invalid.list;
    invalid.cnt = 1;
    invalid.valid = false;
    // Destroying an invalid list counts as success but must leave the count, the links and the
    // data as they were.
    EXPECT_EQ(TraceListDestory(&invalid), TRACE_SUCCESS);
    EXPECT_EQ(invalid.cnt, 1U);
    EXPECT_EQ(invalid.list.next, &node.list);
    EXPECT_EQ(node.data, &value);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(TraceListDestory(nullptr), TRACE_SUCCESS);
    EXPECT_EQ(TraceListInit(nullptr), TRACE_FAILURE);
}

TEST(TraceLogPrefix, RecordsCarryModuleFileLineThreadAndNewline)
{
    velmarlog::ClearRecords();
    // A size of 0 is refused with exactly one record, which makes it a handy way to get a record
    // to look at.
    EXPECT_EQ(TraceMalloc(0), nullptr);
    auto records = velmarlog::Records();
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].module, 71);
    EXPECT_TRUE(records[0].cForm);
    std::string expected = "(tid:" + std::to_string(TraceGetTid()) + ") size is 0.\n";
    // With a start position of 0, rfind matches only at the very beginning, so this is a prefix
    // check. The source line number between the file name and the thread id is not compared, so
    // edits to that source do not break the test.
    EXPECT_EQ(records[0].text.rfind("[trace_system.cpp:", 0), 0U) << records[0].text;
    EXPECT_NE(records[0].text.find(expected), std::string::npos) << records[0].text;
}

}  // namespace
