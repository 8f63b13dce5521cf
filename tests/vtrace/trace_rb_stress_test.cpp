// Writers, copies and signal-path readers on one ring at once: every record any reader accepts
// must be one writer's whole record, and once the writers are done the ring holds each writer's
// newest accepted records. Each record carries a checksum of its own text.
#include "utils/trace_time.h"
#include "utrace/ringbuffer/trace_rb_log.h"
#include "utrace/ringbuffer/trace_rb_slot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kWriters = 8;
constexpr int kWritesPerWriter = 20000;

uint32_t Checksum(const char* text, size_t len)
{
    uint32_t hash = 2166136261U;
    for (size_t i = 0; i < len; ++i) {
        hash = (hash ^ static_cast<uint8_t>(text[i])) * 16777619U;
    }
    return hash;
}

// "w<writer> n<number> <filler> c<checksum of what comes before>", 24 to 110 characters.
std::string MakeRecord(int writer, int number)
{
    char head[32];
    std::snprintf(head, sizeof(head), "w%d n%06d ", writer, number);
    const auto filler = static_cast<size_t>((number * 7 + writer * 13) % 88);
    std::string text = head + std::string(filler, static_cast<char>('a' + writer));
    char tail[16];
    std::snprintf(tail, sizeof(tail), " c%08x", Checksum(text.data(), text.size()));
    return text + tail;
}

struct Parsed {
    bool whole;
    int writer;
    int number;
};

Parsed Parse(const char* text, size_t len)
{
    Parsed p = {false, -1, -1};
    if (len < 12 || text[0] != 'w' || std::memcmp(text + len - 10, " c", 2) != 0) {
        return p;
    }
    unsigned sum = 0;
    if (std::sscanf(text + len - 8, "%8x", &sum) != 1 || sum != Checksum(text, len - 10)) {
        return p;
    }
    if (std::sscanf(text, "w%d n%d", &p.writer, &p.number) != 2) {
        return p;
    }
    p.whole = std::string(text, len) == MakeRecord(p.writer, p.number);
    return p;
}

// Starts kWriters writers, each submitting kWritesPerWriter records and noting the numbers of those
// accepted, in order.
void StartWriters(RbLog* rb, std::vector<std::vector<int>>* accepted, std::atomic<int>* writersLeft,
                  std::vector<std::thread>* threads)
{
    for (int w = 0; w < kWriters; ++w) {
        threads->emplace_back([rb, accepted, writersLeft, w] {
            std::vector<int>& mine = (*accepted)[w];
            for (int n = 0; n < kWritesPerWriter; ++n) {
                std::string text = MakeRecord(w, n);
                if (TraceRbLogWriteRbMsg(rb, text.data(), static_cast<uint32_t>(text.size())) == TRACE_SUCCESS) {
                    mine.push_back(n);
                }
            }
            writersLeft->fetch_sub(1, std::memory_order_release);
        });
    }
}

void ExpectEveryWriteCounted(const RbLog* rb, const std::vector<std::vector<int>>& accepted)
{
    long total = 0;
    for (const std::vector<int>& mine : accepted) {
        total += static_cast<long>(mine.size());
    }
    EXPECT_EQ(total + static_cast<long>(rb->head.errCount), static_cast<long>(kWriters) * kWritesPerWriter);
    EXPECT_EQ(rb->head.writeIdx, static_cast<uint64_t>(kWriters) * kWritesPerWriter);
}

// A small ring makes writers overtake each other often; the default one is what tracers use.
class TraceRbLogStressTest : public ::testing::TestWithParam<uint16_t> {};

TEST_P(TraceRbLogStressTest, ConcurrentWritersCopiesAndSignalReaderNeverSeeTornRecords)
{
    TraceAttr attr = {false, GetParam(), 0, nullptr};
    RbLog* rb = TraceRbLogCreate("stress", &attr);
    ASSERT_NE(rb, nullptr);
    std::atomic<int> writersLeft{kWriters};
    std::atomic<long> torn{0};
    std::atomic<long> checked{0};
    std::vector<std::vector<int>> accepted(kWriters);

    std::vector<std::thread> threads;
    StartWriters(rb, &accepted, &writersLeft, &threads);
    // A slot's sequence names the write index of its record, so it only grows: a writer that was
    // overtaken must not put its older record over the newer one.
    std::atomic<long> wentBack{0};
    threads.emplace_back([&] {
        std::vector<uint64_t> last(rb->head.bufSize, 0);
        while (writersLeft.load(std::memory_order_acquire) > 0) {
            for (uint32_t slot = 0; slot < rb->head.bufSize; ++slot) {
                const uint64_t seq = __atomic_load_n(TraceRbLogSeqOf(rb, slot), __ATOMIC_ACQUIRE);
                if (seq < last[slot]) {
                    wentBack.fetch_add(1, std::memory_order_relaxed);
                }
                last[slot] = seq;
            }
        }
    });
    for (int c = 0; c < 2; ++c) {
        threads.emplace_back([&] {
            while (writersLeft.load(std::memory_order_acquire) > 0) {
                RbLog* copy = nullptr;
                ASSERT_EQ(TraceRbLogGetCopyOfRingBuffer(&copy, rb), TRACE_SUCCESS);
                char timeStr[TRACE_TIME_STR_LEN];
                char* text = nullptr;
                while (TraceRbLogReadRbMsg(copy, timeStr, sizeof(timeStr), &text) == TRACE_SUCCESS) {
                    if (!Parse(text, std::strlen(text)).whole) {
                        torn.fetch_add(1, std::memory_order_relaxed);
                    }
                    checked.fetch_add(1, std::memory_order_relaxed);
                }
                TraceRbLogDestroy(copy);
            }
        });
    }
    threads.emplace_back([&] {
        while (writersLeft.load(std::memory_order_acquire) > 0) {
            TraceRbLogPrepareForRead(rb);
            uint64_t cursor = 0;
            char* rec = nullptr;
            uint32_t len = 0;
            while (TraceRbLogReadOriRbMsgSafe(rb, &rec, &len, &cursor) == TRACE_SUCCESS) {
                if (!Parse(rec + sizeof(RbMsgHead), len - sizeof(RbMsgHead)).whole) {
                    torn.fetch_add(1, std::memory_order_relaxed);
                }
                checked.fetch_add(1, std::memory_order_relaxed);
            }
        }
    });
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(torn.load(std::memory_order_relaxed), 0);
    EXPECT_EQ(wentBack.load(std::memory_order_relaxed), 0);
    EXPECT_GT(checked.load(std::memory_order_relaxed), 0);
    ExpectEveryWriteCounted(rb, accepted);

    // At rest, a copy holds whole records, and each writer's records come out in the order written.
    std::map<int, std::vector<int>> held;
    RbLog* copy = nullptr;
    ASSERT_EQ(TraceRbLogGetCopyOfRingBuffer(&copy, rb), TRACE_SUCCESS);
    std::map<int, std::pair<uint64_t, int>> last;
    int records = 0;
    for (uint32_t i = 0; i < copy->head.bufSize; ++i) {
        const RbLogMsg* msg = TraceRbLogGetMsgByIndex(copy, i);
        if (msg->head.txtSize == 0) {
            continue;
        }
        ASSERT_EQ(msg->head.busy, 0U);
        Parsed p = Parse(msg->txt, msg->head.txtSize);
        ASSERT_TRUE(p.whole) << std::string(msg->txt, msg->head.txtSize);
        auto it = last.find(p.writer);
        if (it != last.end() && msg->head.cycle > it->second.first) {
            EXPECT_GT(p.number, it->second.second);
        }
        last[p.writer] = {msg->head.cycle, p.number};
        held[p.writer].push_back(p.number);
        ++records;
    }
    EXPECT_EQ(records, static_cast<int>(copy->head.bufSize));
    // The newest record overwrites the oldest: what the ring holds of a writer is its newest accepted
    // records. (A refused write leaves an older record in its slot only when that record's writer
    // was still filling it, and so wrote nothing in between.)
    for (auto& [writer, numbers] : held) {
        std::sort(numbers.begin(), numbers.end());
        const std::vector<int>& all = accepted[writer];
        ASSERT_LE(numbers.size(), all.size());
        EXPECT_EQ(numbers, std::vector<int>(all.end() - static_cast<long>(numbers.size()), all.end()))
            << "writer " << writer;
    }
    TraceRbLogDestroy(copy);
    TraceRbLogDestroy(rb);
}

INSTANTIATE_TEST_SUITE_P(RingSizes, TraceRbLogStressTest, ::testing::Values(uint16_t{0}, uint16_t{16}),
                         [](const ::testing::TestParamInfo<uint16_t>& info) {
                             return info.param == 0 ? std::string("defaultSize") : "slots" + std::to_string(info.param);
                         });

// The consuming text read of the signal path is the one reader that writes the live ring: beside
// writers it must hand out each accepted record at most once, whole, and never one the ring still
// holds afterwards.
TEST(TraceRbLogStress, ConsumingSignalReadBesideWritersTakesEachRecordOnce)
{
    TraceAttr attr = {false, 256, 0, nullptr};
    RbLog* rb = TraceRbLogCreate("consume", &attr);
    ASSERT_NE(rb, nullptr);
    std::atomic<int> writersLeft{kWriters};
    std::vector<std::vector<int>> accepted(kWriters);
    std::vector<std::thread> threads;
    StartWriters(rb, &accepted, &writersLeft, &threads);
    std::vector<std::pair<int, int>> consumed;
    long torn = 0;
    std::thread reader([&] {
        char timeStr[TRACE_TIME_STR_LEN];
        char* text = nullptr;
        while (writersLeft.load(std::memory_order_acquire) > 0) {
            TraceRbLogPrepareForRead(rb);
            while (TraceRbLogReadRbMsgSafe(rb, timeStr, sizeof(timeStr), &text) == TRACE_SUCCESS) {
                Parsed p = Parse(text, std::strlen(text));
                if (!p.whole) {
                    ++torn;
                    continue;
                }
                consumed.emplace_back(p.writer, p.number);
            }
        }
    });
    for (std::thread& t : threads) {
        t.join();
    }
    reader.join();
    EXPECT_EQ(torn, 0);
    EXPECT_FALSE(consumed.empty());
    ExpectEveryWriteCounted(rb, accepted);

    std::set<std::pair<int, int>> seen;
    for (const auto& record : consumed) {
        EXPECT_TRUE(seen.insert(record).second) << "read twice: w" << record.first << " n" << record.second;
        const std::vector<int>& mine = accepted[record.first];
        EXPECT_TRUE(std::binary_search(mine.begin(), mine.end(), record.second));
    }
    RbLog* copy = nullptr;
    ASSERT_EQ(TraceRbLogGetCopyOfRingBuffer(&copy, rb), TRACE_SUCCESS);
    char timeStr[TRACE_TIME_STR_LEN];
    char* text = nullptr;
    while (TraceRbLogReadRbMsg(copy, timeStr, sizeof(timeStr), &text) == TRACE_SUCCESS) {
        Parsed p = Parse(text, std::strlen(text));
        ASSERT_TRUE(p.whole) << text;
        EXPECT_EQ(seen.count({p.writer, p.number}), 0U) << "consumed yet still held: " << text;
    }
    TraceRbLogDestroy(copy);
    TraceRbLogDestroy(rb);
}

}  // namespace
