// Writers, copies and a signal-path reader on one ring at once: every record any reader accepts
// must be one writer's whole record. Each record carries a checksum of its own text.
#include "utils/trace_time.h"
#include "utrace/ringbuffer/trace_rb_log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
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

TEST(TraceRbLogStress, ConcurrentWritersCopiesAndSignalReaderNeverSeeTornRecords)
{
    TraceAttr attr = {false, 0, 0, nullptr};
    RbLog* rb = TraceRbLogCreate("stress", &attr);
    ASSERT_NE(rb, nullptr);
    std::atomic<int> writersLeft{kWriters};
    std::atomic<long> accepted{0};
    std::atomic<long> torn{0};
    std::atomic<long> checked{0};

    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([&, w] {
            for (int n = 0; n < kWritesPerWriter; ++n) {
                std::string text = MakeRecord(w, n);
                if (TraceRbLogWriteRbMsg(rb, text.data(), static_cast<uint32_t>(text.size())) == TRACE_SUCCESS) {
                    accepted.fetch_add(1, std::memory_order_relaxed);
                }
            }
            writersLeft.fetch_sub(1, std::memory_order_release);
        });
    }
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
    EXPECT_GT(checked.load(std::memory_order_relaxed), 0);
    EXPECT_EQ(accepted.load(std::memory_order_relaxed) + static_cast<long>(rb->head.errCount),
              static_cast<long>(kWriters) * kWritesPerWriter);
    EXPECT_EQ(rb->head.writeIdx, static_cast<uint64_t>(kWriters) * kWritesPerWriter);

    // At rest, a copy holds whole records, and each writer's records come out in the order written.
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
        ++records;
    }
    EXPECT_GT(records, 0);
    TraceRbLogDestroy(copy);
    TraceRbLogDestroy(rb);
}

}  // namespace
