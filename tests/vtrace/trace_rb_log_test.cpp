/*
 * Drives the trace ring buffer from a single thread and checks creation limits, wrap-around,
 * record order, refused writes, memory layout and both ways of reading. Most tests write records,
 * take a copy of the ring and drain that copy; reading uses it up, so a second look takes a new
 * copy. The signal-path readers work on the live ring instead, after a preparing call. Races are
 * staged by hand, by setting a slot's busy flag or cycle or by taking a write index and using it
 * late. Expected messages are counted in a log that the fixture empties before each test.
 */
#include "trace_test_support.h"
#include "utils/trace_system.h"
#include "utils/trace_time.h"
#include "utrace/ringbuffer/trace_rb_log.h"
#include "utrace/ringbuffer/trace_rb_slot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using vtrace_test::CountMessages;

struct RbDeleter {
    void operator()(RbLog* rb) const { TraceRbLogDestroy(rb); }
};
using RbPtr = std::unique_ptr<RbLog, RbDeleter>;

// Zero selects a default: 1024 slots for msgNum, 112 text bytes for msgSize. The fixed name "ring"
// is what the expected log messages quote.
RbPtr Create(uint16_t msgNum, uint16_t msgSize, TraceStructEntry* entry = nullptr)
{
    TraceAttr attr = {false, msgNum, msgSize, entry};
    return RbPtr(TraceRbLogCreate("ring", &attr));
}

void Write(RbLog* rb, const std::string& text)
{
    ASSERT_EQ(TraceRbLogWriteRbMsg(rb, text.data(), static_cast<uint32_t>(text.size())), TRACE_SUCCESS) << text;
}

RbPtr Copy(const RbLog* rb)
{
    RbLog* copy = nullptr;
    EXPECT_EQ(TraceRbLogGetCopyOfRingBuffer(&copy, rb), TRACE_SUCCESS);
    return RbPtr(copy);
}

// Drains the copy. The loop ends on whatever is not a success, so the checks behind it tell an
// emptied ring from a failed read.
std::vector<std::string> ReadTexts(RbLog* copy)
{
    std::vector<std::string> texts;
    char timeStr[TRACE_TIME_STR_LEN];
    char* text = nullptr;
    TraStatus ret;
    while ((ret = TraceRbLogReadRbMsg(copy, timeStr, sizeof(timeStr), &text)) == TRACE_SUCCESS) {
        texts.emplace_back(text);
    }
    EXPECT_EQ(ret, TRACE_RING_BUFFER_EMPTY);
    EXPECT_EQ(text, nullptr);
    return texts;
}

// A raw record is the head followed by the text, and `len` covers both. The text "m3" comes back
// with len equal to sizeof(RbMsgHead) + 2, so its length is worked out and no terminator is relied
// on.
std::vector<std::string> ReadRaw(RbLog* copy)
{
    std::vector<std::string> records;
    char* rec = nullptr;
    uint32_t len = 0;
    while (TraceRbLogReadOriRbMsg(copy, &rec, &len) == TRACE_SUCCESS) {
        records.emplace_back(rec + sizeof(RbMsgHead), len - sizeof(RbMsgHead));
    }
    EXPECT_EQ(len, 0U);
    return records;
}

// Every record of the live ring through the signal path's raw read, after its preparation.
std::vector<std::string> ReadRawSafe(RbLog* rb)
{
    TraceRbLogPrepareForRead(rb);
    std::vector<std::string> records;
    // The caller keeps the position of the pass, and zero starts it at the oldest record; the
    // records stay in the ring for another pass.
    uint64_t cursor = 0;
    char* rec = nullptr;
    uint32_t len = 0;
    while (TraceRbLogReadOriRbMsgSafe(rb, &rec, &len, &cursor) == TRACE_SUCCESS) {
        EXPECT_EQ(reinterpret_cast<RbMsgHead*>(rec)->busy, 0U);
        records.emplace_back(rec + sizeof(RbMsgHead), len - sizeof(RbMsgHead));
    }
    return records;
}

class TraceRbLogTest : public ::testing::Test {
protected:
    void SetUp() override { velmarlog::ClearRecords(); }
};

TEST_F(TraceRbLogTest, CreationSizesAndLimits)
{
    struct Case {
        uint16_t msgNum;
        uint16_t msgSize;
        bool made;
        uint32_t bufSize;
        uint32_t txtSize;
        const char* warning;
        const char* error;
    };
    // The space needed is the slot count times the text size plus 16. 1024 slots of 112 need 1024
    // * 128 = 131072, exactly the limit; with 113 they need 1024 * 129 = 132096 and are refused,
    // while 512 slots of 113 fit. 128 slots of 1009 need 131200, just too much.
    const Case cases[] = {
        {0, 0, true, 1024, 112, nullptr, nullptr},
        {1000, 0, true, 1024, 112, "[ring] buffer size if not power of 2, resize to 1024", nullptr},
        {1, 64, true, 1, 64, nullptr, nullptr},
        {3, 1024, true, 4, 1024, "resize to 4", nullptr},
        {0, 113, false, 0, 0, nullptr, "[ring] buffer space 132096 exceed max buffer space 131072"},
        {512, 113, true, 512, 113, nullptr, nullptr},
        {64, 1024, true, 64, 1024, nullptr, nullptr},
        {128, 1009, false, 0, 0, nullptr, "exceed max buffer space"},
        {1025, 0, false, 0, 0, nullptr, "[ring] msg num 1025 out of range [1, 1024]"},
        {0, 63, false, 0, 0, nullptr, "[ring] msg size 63 out of range [64, 1024]"},
        {0, 1025, false, 0, 0, nullptr, "[ring] msg size 1025 out of range [64, 1024]"},
    };
    for (const Case& c : cases) {
        velmarlog::ClearRecords();
        RbPtr rb = Create(c.msgNum, c.msgSize);
        ASSERT_EQ(rb != nullptr, c.made) << c.msgNum << "/" << c.msgSize;
        if (c.made) {
            EXPECT_EQ(rb->head.bufSize, c.bufSize);
            EXPECT_EQ(rb->head.mask, c.bufSize - 1);
            EXPECT_EQ(rb->head.msgTxtSize, c.txtSize);
            EXPECT_EQ(rb->head.msgSize, c.txtSize + 16);
            EXPECT_STREQ(rb->head.name, "ring");
        }
        if (c.warning != nullptr) {
            EXPECT_EQ(CountMessages(DLOG_WARN, c.warning), 1) << c.warning;
        }
        if (c.error != nullptr) {
            EXPECT_EQ(CountMessages(DLOG_ERROR, c.error), 1) << c.error;
        }
    }
}

TEST_F(TraceRbLogTest, CreationRefusesBadArguments)
{
    TraceAttr attr = {};
    EXPECT_EQ(TraceRbLogCreate(nullptr, &attr), nullptr);
    EXPECT_EQ(TraceRbLogCreate("ring", nullptr), nullptr);
    EXPECT_EQ(TraceRbLogCreate(std::string(32, 'n').c_str(), &attr), nullptr);
    TraceStructEntry noList = {"layout", nullptr};
    attr.handle = &noList;
    EXPECT_EQ(TraceRbLogCreate("ring", &attr), nullptr);
    EXPECT_EQ(CountMessages(DLOG_ERROR, "invalid ptr parameter [name](NULL)."), 1);
    EXPECT_EQ(CountMessages(DLOG_ERROR, "invalid ptr parameter [attr](NULL)."), 1);
    EXPECT_EQ(CountMessages(DLOG_ERROR, "strcpy_s ring buffer name failed"), 1);
    EXPECT_EQ(CountMessages(DLOG_ERROR, "[layout] struct list is invald."), 1);
    EXPECT_EQ(CountMessages(DLOG_ERROR, "[ring] init data struct failed."), 1);
}

TEST_F(TraceRbLogTest, TextLengthsTruncationAndEmptyWrites)
{
    RbPtr rb = Create(4, 64);
    const std::string exact(64, 'e');
    Write(rb.get(), exact);
    Write(rb.get(), std::string(70, 'l'));
    EXPECT_EQ(CountMessages(DLOG_WARN, "[ring] msg size 70 exceeded ringbuffer msg size 64, truncated."), 1);
    EXPECT_EQ(TraceRbLogWriteRbMsg(rb.get(), "x", 0), TRACE_FAILURE);
    EXPECT_EQ(TraceRbLogWriteRbMsg(rb.get(), nullptr, 3), TRACE_FAILURE);
    EXPECT_EQ(CountMessages(DLOG_ERROR, "invalid bufSize 0"), 1);
    EXPECT_EQ(CountMessages(DLOG_ERROR, "invalid ptr parameter [buffer](NULL)."), 1);

    RbPtr raw = Copy(rb.get());
    EXPECT_EQ(ReadRaw(raw.get()), (std::vector<std::string>{exact, std::string(64, 'l')}));
    RbPtr text = Copy(rb.get());
    // The raw read returned all 64 stored bytes. The text read gives up the last one for the
    // terminator, so 63 come back.
    EXPECT_EQ(ReadTexts(text.get()), (std::vector<std::string>{std::string(63, 'e'), std::string(63, 'l')}));
}

TEST_F(TraceRbLogTest, OverwriteKeepsTheNewestOldestFirst)
{
    // 113 text bytes make records that lie unaligned in the ring.
    for (uint16_t msgSize : {uint16_t{0}, uint16_t{113}}) {
        RbPtr rb = Create(8, msgSize);
        // Eleven writes into eight slots: m8, m9 and m10 land on m0, m1 and m2, so m3 is the
        // oldest left.
        for (int i = 0; i < 8 + 3; ++i) {
            Write(rb.get(), "m" + std::to_string(i));
        }
        RbPtr copy = Copy(rb.get());
        std::vector<std::string> expected;
        for (int i = 3; i < 11; ++i) {
            expected.push_back("m" + std::to_string(i));
        }
        EXPECT_EQ(ReadTexts(copy.get()), expected) << msgSize;
        RbPtr raw = Copy(rb.get());
        EXPECT_EQ(ReadRaw(raw.get()), expected) << msgSize;
    }
}

TEST_F(TraceRbLogTest, TimeStringsComeFromTheCreationTimePlusTheRecordTicks)
{
    setenv("TZ", "UTC", 1);
    tzset();
    RbPtr rb = Create(2, 0);
    Write(rb.get(), "t");
    RbPtr copy = Copy(rb.get());
    // One day after the epoch, plus 2.003004 seconds of counter ticks.
    copy->head.realTime = 86400ULL * 1000000000ULL;
    const uint64_t frequency = GetCPUCycleFrequency();
    // In a copy the empty slots come first, so the only record of two slots sits at index 1. Its
    // ticks are 2 seconds plus 3004 millionths of a second, which print as 02.003.004.
    TraceRbLogGetMsgByIndex(copy.get(), 1)->head.cycle = 2 * frequency + frequency * 3004 / 1000000;
    char timeStr[TRACE_TIME_STR_LEN];
    char* text = nullptr;
    ASSERT_EQ(TraceRbLogReadRbMsg(copy.get(), timeStr, sizeof(timeStr), &text), TRACE_SUCCESS);
    EXPECT_STREQ(text, "t");
    EXPECT_STREQ(timeStr, "1970-01-02 00:00:02.003.004 ");
    char small[10];
    // The first read moved readIdx past the only record; without going back, the result would be
    // an empty ring instead of the refusal for a 10-byte buffer.
    copy->head.readIdx = 0;
    EXPECT_EQ(TraceRbLogReadRbMsg(copy.get(), small, sizeof(small), &text), TRACE_FORMAT_FAILED);
    unsetenv("TZ");
    tzset();
}

TEST_F(TraceRbLogTest, RecordTimesAgreeWithTheWallClock)
{
    RbPtr rb = Create(4, 0);
    const uint64_t before = GetRealTime();
    Write(rb.get(), "now");
    const uint64_t after = GetRealTime();
    RbPtr copy = Copy(rb.get());
    const RbMsgHead* head = &TraceRbLogGetMsgByIndex(copy.get(), 3)->head;
    ASSERT_EQ(head->txtSize, 3U);
    const uint64_t recorded = TraceRbLogMsgTime(copy.get(), head->cycle);
    const uint64_t millisecond = 1000000;
    // A millisecond of play on both sides covers the difference between the clock and the time
    // worked out from ticks. It is added, not subtracted, because the values are unsigned.
    EXPECT_GE(recorded + millisecond, before);
    EXPECT_LE(recorded, after + millisecond);
}

TEST_F(TraceRbLogTest, BusySlotRefusesAndWarnsOncePerRound)
{
    RbPtr rb = Create(1, 0);
    Write(rb.get(), "kept");
    uint8_t* busy = &TraceRbLogGetMsgByIndex(rb.get(), 0)->head.busy;
    *busy = 1;  // another writer holds the only slot
    // With one slot a round is a single write, so each of the three refusals warns.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(TraceRbLogWriteRbMsg(rb.get(), "lost", 4), TRACE_FAILURE);
    }
    EXPECT_EQ(rb->head.errCount, 3U);
    EXPECT_EQ(CountMessages(DLOG_WARN, "[ring] write msg [lost] in to index 0 faild, buffer is busy"), 3);
    *busy = 0;
    RbPtr copy = Copy(rb.get());
    EXPECT_EQ(ReadTexts(copy.get()), (std::vector<std::string>{"kept"}));

    velmarlog::ClearRecords();
    RbPtr four = Create(4, 0);
    // Writes move on to the next slot even when refused, so all four have to be busy for nine
    // refusals in a row.
    for (uint32_t slot = 0; slot < 4; ++slot) {
        TraceRbLogGetMsgByIndex(four.get(), slot)->head.busy = 1;
    }
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(TraceRbLogWriteRbMsg(four.get(), "b", 1), TRACE_FAILURE);
    }
    // The 1st, 5th and 9th refusal warn.
    EXPECT_EQ(CountMessages(DLOG_WARN, "buffer is busy"), 3);
}

TEST_F(TraceRbLogTest, OvertakenWriterGivesUpItsOlderRecord)
{
    // Writer A takes index 0 and stalls before claiming slot 0; the others go round the ring and
    // index 4 fills the same slot. A's older record must not replace the newer one.
    RbPtr rb = Create(4, 0);
    // Taking an index and writing at it are the two halves of a write. Split here, they stage a
    // writer that stops in between: b1 to b4 get indexes 1 to 4, and 4 & 3 = 0 puts b4 into the
    // slot that index 0 was meant for.
    const uint64_t stalled = TraceRbLogTakeIndex(rb.get());
    ASSERT_EQ(stalled, 0U);
    for (const char* text : {"b1", "b2", "b3", "b4"}) {
        Write(rb.get(), text);
    }
    EXPECT_EQ(TraceRbLogWriteRbMsgAt(rb.get(), stalled, "old", 3), TRACE_FAILURE);
    EXPECT_EQ(rb->head.errCount, 1U);
    EXPECT_EQ(CountMessages(DLOG_WARN, "[ring] write msg [old] in to index 0 faild, buffer holds a newer msg"), 1);
    // The writer that gives up must release the slot, or later writes to it would be refused.
    EXPECT_EQ(TraceRbLogGetMsgByIndex(rb.get(), 0)->head.busy, 0U);
    RbPtr copy = Copy(rb.get());
    EXPECT_EQ(ReadTexts(copy.get()), (std::vector<std::string>{"b1", "b2", "b3", "b4"}));

    // A writer that stalls without being overtaken still writes: the slot holds an older record.
    const uint64_t late = TraceRbLogTakeIndex(rb.get());
    Write(rb.get(), "c6");
    // Index 5 belongs to slot 1, which still holds b1 from index 1, so c5 is the newer record and
    // replaces it although index 6 is already written.
    EXPECT_EQ(TraceRbLogWriteRbMsgAt(rb.get(), late, "c5", 2), TRACE_SUCCESS);
    RbPtr after = Copy(rb.get());
    const std::vector<std::string> texts = ReadTexts(after.get());
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "c5"), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "b1"), 0);
    EXPECT_EQ(rb->head.errCount, 1U);
}

TEST_F(TraceRbLogTest, ControlBlockAndSlotSequencesKeepWritersApart)
{
    const size_t line = TRACE_CACHE_LINE;
    for (uint16_t msgNum : {uint16_t{1}, uint16_t{4}, uint16_t{64}, uint16_t{1024}}) {
        // 1024 slots of 113 bytes would exceed the space limit, so the largest ring takes the
        // default size; the others use 113 to get unaligned records.
        RbPtr rb = Create(msgNum, msgNum == 1024 ? 0 : 113);
        ASSERT_NE(rb, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(rb.get()) % line, 0U);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(TraceRbLogGetMsgByIndex(rb.get(), 0)) % line, 0U);
        // Records begin right after the entry.
        EXPECT_EQ(reinterpret_cast<uint8_t*>(TraceRbLogGetMsgByIndex(rb.get(), 0)),
                  reinterpret_cast<uint8_t*>(&rb->entry) + sizeof(rb->entry));
        const auto lineOf = [line](const void* p) { return reinterpret_cast<uintptr_t>(p) / line; };
        const uint64_t* lastSeq = TraceRbLogSeqOf(rb.get(), msgNum - 1U);
        EXPECT_LT(reinterpret_cast<const uint8_t*>(lastSeq),
                  reinterpret_cast<const uint8_t*>(TraceRbLogScratch(rb.get())));
        // Writers that follow each other use neighbouring slots, so their sequences must not share
        // a line. Pairs up to 15 apart are compared, and the walk stops after 64 slots.
        for (uint32_t slot = 0; slot + 1 < msgNum && slot < 64; ++slot) {
            // Up to 16 neighbouring slots each have a line of their own.
            for (uint32_t next = slot + 1; next < msgNum && next <= slot + 15; ++next) {
                EXPECT_NE(lineOf(TraceRbLogSeqOf(rb.get(), slot)), lineOf(TraceRbLogSeqOf(rb.get(), next)))
                    << msgNum << ": " << slot << "/" << next;
            }
            // Sequences lie past the last record.
            EXPECT_GE(reinterpret_cast<const uint8_t*>(TraceRbLogSeqOf(rb.get(), slot)),
                      reinterpret_cast<const uint8_t*>(TraceRbLogGetMsgByIndex(rb.get(), msgNum - 1U)) +
                          rb->head.msgSize);
        }
    }
    // writeIdx changes with every write and errCount with every refusal. On lines apart from each
    // other and from bufSize, a change to one does not take the cached line of another away from
    // other cores.
    EXPECT_NE(offsetof(RbLogCtrl, writeIdx) / line, offsetof(RbLogCtrl, bufSize) / line);
    EXPECT_NE(offsetof(RbLogCtrl, writeIdx) / line, offsetof(RbLogCtrl, errCount) / line);
    EXPECT_NE(offsetof(RbLogCtrl, monotonicTime) / line, offsetof(RbLogCtrl, errCount) / line);
}

TEST_F(TraceRbLogTest, RecordsSharingACycleKeepTheirWriteOrder)
{
    // A coarse counter gives consecutive writes one value; after wrapping, slot order is not
    // write order.
    RbPtr rb = Create(4, 0);
    // Six writes leave e and f in slots 0 and 1, c and d in slots 2 and 3. Ordering equal cycles
    // by slot would give e, f, c, d.
    for (const char* text : {"a", "b", "c", "d", "e", "f"}) {
        Write(rb.get(), text);
    }
    for (uint32_t slot = 0; slot < 4; ++slot) {
        TraceRbLogGetMsgByIndex(rb.get(), slot)->head.cycle = 5;
    }
    const std::vector<std::string> expected = {"c", "d", "e", "f"};
    RbPtr copy = Copy(rb.get());
    EXPECT_EQ(ReadTexts(copy.get()), expected);
    EXPECT_EQ(ReadRawSafe(rb.get()), expected);
}

TEST_F(TraceRbLogTest, ARingThatWentRoundComesOutInTimeOrderWhereWritersRacedAcrossItsEnd)
{
    // Eight slots after twelve writes hold w4 to w11, the oldest in slot 4. Racing writers stamp
    // their records out of write order, here also across the slot order's end (w7 in slot 7,
    // w8 in slot 0), so the copy must sort what it read oldest slot first.
    RbPtr rb = Create(8, 0);
    for (int i = 0; i < 12; ++i) {
        Write(rb.get(), "w" + std::to_string(i));
    }
    const uint64_t cycles[8] = {40, 60, 50, 70, 10, 20, 30, 45};  // slot 0 holds w8, slot 4 holds w4
    for (uint32_t slot = 0; slot < 8; ++slot) {
        TraceRbLogGetMsgByIndex(rb.get(), slot)->head.cycle = cycles[slot];
    }
    // By cycle, w8 (40) comes before w7 (45) and w10 (50) before w9 (60).
    const std::vector<std::string> expected = {"w4", "w5", "w6", "w8", "w7", "w10", "w9", "w11"};
    RbPtr copy = Copy(rb.get());
    EXPECT_EQ(ReadTexts(copy.get()), expected);
    EXPECT_EQ(ReadRawSafe(rb.get()), expected);
}

TEST_F(TraceRbLogTest, CopyReadsFromTheStartWhateverTheSignalPathDid)
{
    RbPtr rb = Create(4, 0);
    Write(rb.get(), "a");
    Write(rb.get(), "b");
    // The signal-path read moves the live ring's readIdx to 2; a copy that started from there
    // would have nothing left to read.
    ASSERT_EQ(ReadRawSafe(rb.get()).size(), 2U);
    EXPECT_EQ(rb->head.readIdx, 2U);
    RbPtr copy = Copy(rb.get());
    EXPECT_EQ(ReadTexts(copy.get()), (std::vector<std::string>{"a", "b"}));
}

TEST_F(TraceRbLogTest, CopyTakesItsOwnFieldList)
{
    TraceList* list = static_cast<TraceList*>(TraceMalloc(sizeof(TraceList)));
    ASSERT_EQ(TraceListInit(list), 0);
    for (const char* name : {"f1", "f2"}) {
        auto* field = static_cast<TraceStructField*>(TraceMalloc(sizeof(TraceStructField)));
        std::strcpy(field->name, name);
        field->bytes = 4;
        field->length = 4;
        ASSERT_EQ(TraceListInsert(list, field), 0);
    }
    TraceStructEntry entry = {"layout", list};
    RbPtr rb = Create(2, 0, &entry);
    ASSERT_NE(rb, nullptr);
    EXPECT_STREQ(rb->entry.name, "layout");
    EXPECT_EQ(TraceRbLogGetStructEntryList(rb.get()), list);
    RbPtr copy = Copy(rb.get());
    TraceList* copied = TraceRbLogGetStructEntryList(copy.get());
    ASSERT_NE(copied, list);
    ASSERT_EQ(copied->cnt, 2U);
    auto* first = static_cast<TraceStructField*>(TraceListTakeOut(copied));
    EXPECT_STREQ(first->name, "f1");
    // A new list alone is not enough: its fields must be new too, or releasing both lists would
    // free a field twice.
    EXPECT_NE(first, static_cast<const TraceStructField*>(reinterpret_cast<TraceListNode*>(list->list.next)->data));
    TraceFree(first);
    // Taken out of the list, the first field is no longer released with it and needs its own
    // TraceFree. Each list is emptied before its own memory goes.
    TraceListDestory(copied);
    TraceFree(copied);
    TraceListDestory(list);
    TraceFree(list);
}

// The signal path on the live ring.
class TraceRbLogSafeTest : public TraceRbLogTest {
protected:
    // Writes records and then gives them the cycles wanted, as writers in one counter tick would.
    RbPtr WithCycles(const std::vector<std::pair<std::string, uint64_t>>& records)
    {
        // The ring size is the number of records, which has to be a power of two: then record i
        // lies in slot i. Three records would get four slots and leave one empty.
        RbPtr rb = Create(static_cast<uint16_t>(records.size()), 0);
        for (const auto& r : records) {
            Write(rb.get(), r.first);
        }
        for (uint32_t slot = 0; slot < records.size(); ++slot) {
            TraceRbLogGetMsgByIndex(rb.get(), slot)->head.cycle = records[slot].second;
        }
        return rb;
    }
};

TEST_F(TraceRbLogSafeTest, RawReadReturnsEveryRecordAlsoThoseSharingACycle)
{
    // a and b share cycle 5. A reader that remembered only the last cycle would skip b or return a
    // again and again; z shows that cycle 0 still counts as a record.
    RbPtr rb = WithCycles({{"c", 7}, {"a", 5}, {"b", 5}, {"z", 0}});
    const std::vector<std::string> expected = {"z", "a", "b", "c"};
    EXPECT_EQ(ReadRawSafe(rb.get()), expected);
    // Not consumed: a second pass reads them again.
    EXPECT_EQ(ReadRawSafe(rb.get()), expected);
}

TEST_F(TraceRbLogSafeTest, TextReadConsumesACopyOldestFirst)
{
    RbPtr rb = WithCycles({{"second", 9}, {"first", 3}, {"third", 9}, {"fourth", 12}});
    TraceRbLogPrepareForRead(rb.get());
    char timeStr[TRACE_TIME_STR_LEN];
    char* text = nullptr;
    ASSERT_EQ(TraceRbLogReadRbMsgSafe(rb.get(), timeStr, sizeof(timeStr), &text), TRACE_SUCCESS);
    EXPECT_STREQ(text, "first");
    // The text handed out is a copy: a writer reusing a slot meanwhile does not change it.
    Write(rb.get(), "newest");
    EXPECT_STREQ(text, "first");
    std::vector<std::string> rest;
    while (TraceRbLogReadRbMsgSafe(rb.get(), timeStr, sizeof(timeStr), &text) == TRACE_SUCCESS) {
        rest.emplace_back(text);
    }
    EXPECT_EQ(rest, (std::vector<std::string>{"third", "fourth", "newest"}));
}

TEST_F(TraceRbLogSafeTest, TextReadEndsAfterBufSizeRecordsAndSkipsBusySlots)
{
    RbPtr rb = WithCycles({{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}});
    // A busy slot is passed over without being consumed: once the flag is cleared, a new pass
    // finds c as the only record left, since a, b and d were used up.
    TraceRbLogGetMsgByIndex(rb.get(), 2)->head.busy = 1;
    TraceRbLogPrepareForRead(rb.get());
    char timeStr[TRACE_TIME_STR_LEN];
    char* text = nullptr;
    std::vector<std::string> read;
    while (TraceRbLogReadRbMsgSafe(rb.get(), timeStr, sizeof(timeStr), &text) == TRACE_SUCCESS) {
        read.emplace_back(text);
    }
    EXPECT_EQ(read, (std::vector<std::string>{"a", "b", "d"}));
    TraceRbLogGetMsgByIndex(rb.get(), 2)->head.busy = 0;
    TraceRbLogPrepareForRead(rb.get());
    ASSERT_EQ(TraceRbLogReadRbMsgSafe(rb.get(), timeStr, sizeof(timeStr), &text), TRACE_SUCCESS);
    EXPECT_STREQ(text, "c");
    EXPECT_EQ(TraceRbLogReadRbMsgSafe(rb.get(), timeStr, sizeof(timeStr), &text), TRACE_RING_BUFFER_EMPTY);
}

}  // namespace
