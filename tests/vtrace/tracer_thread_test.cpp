// Objects and events used from several threads at once: destroy beside submits, concurrent
// creates of one event name, reports beside event destroys, saves beside submits, destroys beside
// binds of an object made in the slots they free, and a child forked while other threads are
// inside the library.
#include "trace_files.h"
#include "trace_library_setup.h"
#include "utrace/trace_core.h"
#include "utrace/vtrace_api.h"
#include "zqos/zqos_control.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#if defined(__SANITIZE_THREAD__)
// GCC announces the thread sanitizer with a macro of its own, Clang through __has_feature. The
// __has_feature call sits in a nested #if because a preprocessor that lacks it could not parse the
// call, even behind a defined() test on the same line.
#define TRACE_TEST_THREAD_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TRACE_TEST_THREAD_SANITIZED 1
#endif
#endif

namespace {

class TracerThreadTest : public vtrace_test::TraceLibraryTest {};

// Also the number the start barrier in OneOfConcurrentCreatesOfANameSucceeds waits for, so the
// threads started there and the count they spin on must stay the same value.
constexpr int kThreads = 4;

// Nothing checks the submits themselves: their results are dropped, since a submit may meet an
// object that is gone. The test rests on the run surviving 1000 rounds and on the slot coming back
// each time.
TEST_F(TracerThreadTest, DestroyWaitsForSubmitsStillInsideTheObject)
{
    TraceAttr attr = {false, 16, 64, nullptr};
    std::atomic<TraHandle> handle{VtraceCreateWithAttr(TRACER_TYPE_SCHEDULE, "busy", &attr)};
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&] {
            while (!stop.load(std::memory_order_acquire)) {
                (void)VtraceSubmit(handle.load(std::memory_order_acquire), "record", 6);
            }
        });
    }
    for (int round = 0; round < 1000; ++round) {
        TraHandle old = handle.load(std::memory_order_acquire);
        VtraceDestroy(old);
        // The same slot comes back, so writers holding the old value write into the new ring.
        TraHandle fresh = VtraceCreateWithAttr(TRACER_TYPE_SCHEDULE, "busy", &attr);
        // This thread is the sole creator here, so getting the old value back shows that the slot
        // was already released when VtraceDestroy returned. A slot still held could not be handed
        // out again.
        ASSERT_EQ(fresh, old);
        handle.store(fresh, std::memory_order_release);
    }
    stop.store(true, std::memory_order_release);
    for (std::thread& w : writers) {
        w.join();
    }
}

TEST_F(TracerThreadTest, OneOfConcurrentCreatesOfANameSucceeds)
{
    for (int round = 0; round < 50; ++round) {
        // A spin barrier: each thread adds one and waits until all have arrived, so the creates
        // start as close together as possible. Without it the first thread could finish before the
        // last one starts.
        std::atomic<int> ready{0};
        std::atomic<int> created{0};
        std::vector<std::thread> threads;
        // Relaxed stores are enough for this and for created, because both are read after the
        // joins, which order them.
        std::atomic<TraEventHandle> made{-1};
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&] {
                ready.fetch_add(1, std::memory_order_acq_rel);
                while (ready.load(std::memory_order_acquire) < kThreads) {
                }
                TraEventHandle h = VtraceEventCreate("contended");
                if (h > 0) {
                    created.fetch_add(1, std::memory_order_relaxed);
                    made.store(h, std::memory_order_relaxed);
                }
            });
        }
        for (std::thread& t : threads) {
            t.join();
        }
        ASSERT_EQ(created.load(), 1) << round;
        // Frees the name for the next round. If the event stayed, all four creates of round 1
        // would be refused and created would be 0 instead of 1.
        VtraceEventDestroy(made.load());
    }
}

TEST_F(TracerThreadTest, ReportsBesideEventDestroysNeverTouchAFreedEvent)
{
    TraHandle obj = VtraceCreate(TRACER_TYPE_SCHEDULE, "reported");
    ASSERT_EQ(VtraceSubmit(obj, "x", 1), 0);
    std::atomic<TraEventHandle> event{VtraceEventCreate("flapping")};
    ASSERT_EQ(VtraceEventBindTrace(event.load(), obj), 0);
    std::atomic<bool> stop{false};
    std::thread reporter([&] {
        while (!stop.load(std::memory_order_acquire)) {
            TraStatus ret = VtraceEventReport(event.load(std::memory_order_acquire));
            // -1 is a valid answer: the event can be destroyed between the load of its handle and
            // the call. Any other value fails the test.
            EXPECT_TRUE(ret == 0 || ret == -1);
            TraceEventAttr attr = {0, 1};
            (void)VtraceEventSetAttr(event.load(std::memory_order_acquire), &attr);
        }
    });
    for (int round = 0; round < 100; ++round) {
        // The old event must go first because the new one takes the same name. The new handle is
        // stored after the bind, so until then the reporter goes on using the old value, which may
        // be refused.
        VtraceEventDestroy(event.load(std::memory_order_acquire));
        TraEventHandle fresh = VtraceEventCreate("flapping");
        ASSERT_GT(fresh, 0);
        ASSERT_EQ(VtraceEventBindTrace(fresh, obj), 0);
        event.store(fresh, std::memory_order_release);
    }
    stop.store(true, std::memory_order_release);
    reporter.join();
}

TEST_F(TracerThreadTest, SavesBesideSubmitsAndDestroys)
{
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            // Even t gives true and odd t false, so threads 0 and 2 create their objects with the
            // first attribute set and threads 1 and 3 without it, and saves meet both sorts.
            TraceAttr attr = {t % 2 == 0, 8, 64, nullptr};
            while (!stop.load(std::memory_order_acquire)) {
                TraHandle h = VtraceCreateWithAttr(TRACER_TYPE_SCHEDULE, "churn", &attr);
                for (int i = 0; i < 20; ++i) {
                    (void)VtraceSubmit(h, "churning", 8);
                }
                VtraceDestroy(h);
            }
        });
    }
    for (int i = 0; i < 20; ++i) {
        // A save has to succeed whatever state the churning objects are in, including when one is
        // destroyed while the save runs.
        EXPECT_EQ(VtraceSave(TRACER_TYPE_SCHEDULE, false), 0);
    }
    stop.store(true, std::memory_order_release);
    for (std::thread& w : writers) {
        w.join();
    }
}

TEST_F(TracerThreadTest, BindsAndReportsBesideCreatesAndDestroys)
{
    TraEventHandle event = VtraceEventCreate("churned");
    ASSERT_GT(event, 0);
    std::atomic<TraHandle> current{VtraceCreate(TRACER_TYPE_SCHEDULE, "bound")};
    std::atomic<bool> stop{false};
    std::thread binder([&] {
        while (!stop.load(std::memory_order_acquire)) {
            TraStatus ret = VtraceEventBindTrace(event, current.load(std::memory_order_acquire));
            // A bind can be refused because the object was destroyed after its handle was loaded,
            // or because repeated binds of a living object have filled the event.
            EXPECT_TRUE(ret == 0 || ret == -1) << ret;
        }
    });
    std::thread reporter([&] {
        while (!stop.load(std::memory_order_acquire)) {
            TraStatus ret = VtraceEventReport(event);
            EXPECT_TRUE(ret == 0 || ret == -1) << ret;
        }
    });
    for (int round = 0; round < 300; ++round) {
        TraHandle old = current.load(std::memory_order_acquire);
        // Must succeed although other threads use the same object: this thread alone destroys it,
        // and has not done so yet.
        ASSERT_EQ(VtraceSubmit(old, "record", 6), 0);
        VtraceDestroy(old);
        TraHandle fresh = VtraceCreate(TRACER_TYPE_SCHEDULE, "bound");
        ASSERT_GT(fresh, 0);
        current.store(fresh, std::memory_order_release);
    }
    stop.store(true, std::memory_order_release);
    // Both threads end before the log is cleared below. A reporter still running could add the
    // same warning and upset the exact count of 1.
    binder.join();
    reporter.join();
    // Only the working object can still be bound: destroyed ones left the event.
    VtraceDestroy(current.load());
    velmarlog::ClearRecords();
    EXPECT_EQ(VtraceEventReport(event), 0);
    EXPECT_EQ(vtrace_test::CountMessages(DLOG_WARN, "trace event [churned] has not been bound to tracer, ignored"), 1);
}

TEST_F(TracerThreadTest, ConcurrentDestroysLeaveAnObjectMadeInAFreedSlotBound)
{
    // Two threads destroy objects of their own at once, each freeing a slot that this thread's
    // create may take at once; none of them may strip the new object's bindings.
    TraEventHandle event = VtraceEventCreate("kept");
    ASSERT_GT(event, 0);
    std::atomic<bool> stop{false};
    std::vector<std::thread> destroyers;
    for (int t = 0; t < 2; ++t) {
        destroyers.emplace_back([&stop] {
            while (!stop.load(std::memory_order_acquire)) {
                VtraceDestroy(VtraceCreate(TRACER_TYPE_SCHEDULE, "churned"));
            }
        });
    }
    constexpr int kRounds = 200000;
    // Must equal the number of bindings one event accepts; the same object bound again takes
    // another place. The loss check below depends on this number.
    constexpr int kEventObjMax = 5;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int rounds = 0;
    int lost = 0;
    int failedCreates = 0;
    // Ends at the first loss, after 200000 rounds or after 3 seconds, whichever comes first. A
    // slow machine just does fewer rounds and does not fail for it.
    for (; rounds < kRounds && lost == 0 && std::chrono::steady_clock::now() < deadline; ++rounds) {
        TraHandle bound = VtraceCreate(TRACER_TYPE_SCHEDULE, "bound");
        if (bound <= 0) {
            ++failedCreates;
            continue;
        }
        // Bound until the event is full: a binding taken away meanwhile lets more binds in.
        int binds = 0;
        // Allows one try more than fits. Normally binds 1 to 5 succeed, the sixth is refused and
        // binds stays 5. If a binding is stripped during the loop, the sixth succeeds and binds
        // ends at 6. If an earlier round left one behind, the event fills at 4. Both count as
        // lost.
        while (binds <= kEventObjMax && VtraceEventBindTrace(event, bound) == 0) {
            ++binds;
        }
        if (binds != kEventObjMax) {
            ++lost;
        }
        // Takes the five bindings out of the event again, so the next round starts with an empty
        // one.
        VtraceDestroy(bound);
    }
    stop.store(true, std::memory_order_release);
    for (std::thread& t : destroyers) {
        t.join();
    }
    EXPECT_EQ(lost, 0) << "a binding was taken away within " << rounds << " rounds";
    EXPECT_EQ(failedCreates, 0);
}

// An event lookup made on another thread while a save writes its first file, through the OS
// stand-in's write hook; whether it ended while the save was still writing.
struct LookupBesideWrite {
    std::atomic<bool> tried{false};
    std::atomic<bool> ended{false};
    bool endedWhileWriting = false;
    std::thread thread;
};
// The write hook is a plain function without arguments, so the state of the running case reaches
// it through this pointer, which must be set before the hook is installed.
LookupBesideWrite* g_lookup = nullptr;

void LookUpWhileWriting()
{
    LookupBesideWrite* lookup = g_lookup;
    // The exchange lets the first write alone start a lookup. A second one would assign to a
    // thread that is still joinable, which ends the program.
    if (lookup->tried.exchange(true, std::memory_order_acq_rel)) {
        return;
    }
    lookup->thread = std::thread([lookup] {
        (void)VtraceEventGetHandle("looked_up");
        lookup->ended.store(true, std::memory_order_release);
    });
    // Bounded, so that a lookup held until the save ends fails the test instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!lookup->ended.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Read before the hook returns and the save can go on. It stays false if the 5 seconds ran
    // out, which is how a lookup blocked by the save shows up.
    lookup->endedWhileWriting = lookup->ended.load(std::memory_order_acquire);
}

TEST_F(TracerThreadTest, EventCallsOfOtherThreadsDoNotWaitForAReportsFiles)
{
    TraHandle obj = VtraceCreate(TRACER_TYPE_SCHEDULE, "written");
    ASSERT_EQ(VtraceSubmit(obj, "record", 6), 0);
    TraEventHandle event = VtraceEventCreate("reported");
    ASSERT_EQ(VtraceEventBindTrace(event, obj), 0);
    ASSERT_GT(VtraceEventCreate("looked_up"), 0);
    struct Case {
        const char* what;
        std::function<TraStatus()> report;
    } cases[] = {
        {"report of a bound event", [event] { return VtraceEventReport(event); }},
        {"save of the tracer", [] { return VtraceSave(TRACER_TYPE_SCHEDULE, false); }},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so tried starts false and the second case gets a lookup of its
        // own.
        LookupBesideWrite lookup;
        g_lookup = &lookup;
        zqos_standin::SetWriteHook(LookUpWhileWriting);
        EXPECT_EQ(c.report(), 0) << c.what;
        // The hook is removed before lookup goes out of scope, as the hook reaches it through
        // g_lookup. The thread is then joined if one was started, because destroying a joinable
        // std::thread terminates the program.
        zqos_standin::SetWriteHook(nullptr);
        if (lookup.thread.joinable()) {
            lookup.thread.join();
        }
        EXPECT_TRUE(lookup.tried.load()) << c.what << ": nothing written";
        EXPECT_TRUE(lookup.endedWhileWriting) << c.what;
    }
}

// Threads that submit to one object and save the tracer until the scope ends.
class BusyThreads {
public:
    explicit BusyThreads(TraHandle handle)
    {
        for (int t = 0; t < kThreads; ++t) {
            threads_.emplace_back([this, handle] {
                while (!stop_.load(std::memory_order_acquire)) {
                    (void)VtraceSubmit(handle, "parent record", 13);
                }
            });
        }
        // Saves hold the locks that a create and a save take.
        threads_.emplace_back([this] {
            while (!stop_.load(std::memory_order_acquire)) {
                (void)VtraceSave(TRACER_TYPE_SCHEDULE, false);
            }
        });
    }
    // Also runs when a failed ASSERT leaves the test body early, so the threads are stopped and
    // joined on that path too.
    ~BusyThreads()
    {
        stop_.store(true, std::memory_order_release);
        for (std::thread& t : threads_) {
            t.join();
        }
    }
    // The running threads hold this object's address and read stop_ through it, so it must stay
    // where it was built.
    BusyThreads(const BusyThreads&) = delete;
    BusyThreads& operator=(const BusyThreads&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

TEST_F(TracerThreadTest, ChildForkedBesideBusyThreadsUsesTheLibraryAndExits)
{
#ifdef TRACE_TEST_THREAD_SANITIZED
    GTEST_SKIP() << "a child forked beside busy threads can hang inside the thread sanitizer's own allocator";
#endif
    TraHandle shared = VtraceCreate(TRACER_TYPE_SCHEDULE, "shared");
    ASSERT_GT(shared, 0);
    constexpr int kChildren = 10;
    {
        BusyThreads busy(shared);
        for (int round = 0; round < kChildren; ++round) {
            // After a fork the child has just the thread that called it. A lock that a submitter
            // or the saver held at that moment has no owner there to release it, so a child that
            // needs it would hang until the 5 second limit. The returned numbers tell the failing
            // step: 1 for create or submit, 2 for save.
            vtrace_test::ChildExit exit = vtrace_test::RunInChildWithin(5, [shared] {
                TraHandle own = VtraceCreate(TRACER_TYPE_SCHEDULE, "forked");
                if (own <= 0 || VtraceSubmit(own, "child record", 12) != 0) {
                    return 1;
                }
                if (VtraceSave(TRACER_TYPE_SCHEDULE, false) != 0) {
                    return 2;
                }
                // Acts on the child's copy of memory; the parent's threads go on submitting to
                // their own object.
                VtraceDestroy(shared);
                VtraceDestroy(own);
                TraceExit();  // what exit() runs when the library unloads
                return 0;
            });
            ASSERT_FALSE(exit.timedOut) << "child " << round << " hung";
            ASSERT_FALSE(exit.bySignal) << round;
            ASSERT_EQ(exit.code, 0) << round;
        }
    }
    // Each child wrote its own object alone: the parent's object, made before the fork, is not its own.
    std::vector<std::string> files = vtrace_test::FindFiles(Root(), "schedule_tracer_forked.txt");
    // Ten children, one file each. The parent makes no object named "forked", so its own saves add
    // nothing to this count.
    ASSERT_EQ(files.size(), static_cast<size_t>(kChildren));
    for (const std::string& file : files) {
        EXPECT_TRUE(vtrace_test::FindFilesContaining(vtrace_test::DirOf(file), "shared").empty()) << file;
        EXPECT_NE(vtrace_test::ReadFile(file).find("child record\n"), std::string::npos) << file;
    }
}

}  // namespace
