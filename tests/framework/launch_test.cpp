/*
 * Checks the two ways to launch a set of task descriptors, and who releases the read-only memory
 * attached to them. A launch call takes over the memory of the descriptors passed to it, even when
 * it fails. Refused arguments release the memory of all ten slots, whatever the count says. The
 * batch form launches descriptors one by one and the multiple form sends them in a single call, so
 * they differ in what is left after a failure.
 */
#include "framework/GraphVixoAdaptApi.h"

#include <gtest/gtest.h>

#include "mpi_calls.h"
#include "mpi_standin/mpi_control.h"
#include "qvl_vixo_mpi/vixo_runtime.h"
#include "records.h"

namespace {

using mpi_standin::CallKind;
using vixo_test::CallsOf;

constexpr uint32_t kFailed = 0xFFFFFFFFU;

// Holds an area of ten descriptors and checks after each test that no attached memory is left over
// and none was released wrongly.
class Launch : public ::testing::Test {
protected:
    void SetUp() override
    {
        vixo_test::ClearRecorded();
        velmarlog::SetEnabledLevel(DLOG_DEBUG);
        // The counters run through the whole process, so each test compares with their values at
        // its start and not with zero.
        liveBefore_ = mpi_standin::LiveReadOnlyMem();
        badBefore_ = mpi_standin::BadReleases();
        for (uint32_t i = 0; i < 10; ++i) {
            // Marks the descriptors 1 to 10, so that a recorded launch tells which one it carried.
            area_[i].words[0] = i + 1;
        }
    }
    void TearDown() override
    {
        // Whatever a test attaches must be gone by now, either taken by a launch or freed.
        EXPECT_EQ(mpi_standin::LiveReadOnlyMem(), liveBefore_);
        EXPECT_EQ(mpi_standin::BadReleases(), badBefore_);
    }
    void AttachAt(std::initializer_list<uint32_t> slots)
    {
        for (uint32_t s : slots) {
            mpi_standin::AttachReadOnlyMem(area_[s]);
        }
    }
    bool AllWordsClear() const
    {
        for (const auto& sqe : area_) {
            if (sqe.readOnlyMem != 0) {
                return false;
            }
        }
        return true;
    }

    Vixo::Sqe area_[10] = {};
    void* stream_ = reinterpret_cast<void*>(0x5EA);
    size_t liveBefore_ = 0;
    size_t badBefore_ = 0;
};

using LaunchFn = uint32_t (*)(void*, uint32_t, void*);
// Both functions share a signature and must refuse bad arguments in the same way, so one test runs
// them in turn.
const LaunchFn kLaunches[] = {Vixo::TarvoBatchTaskLaunch, Vixo::TarvoMultipleTaskLaunch};

TEST_F(Launch, RefusalsReleaseAllSlotsExceptForAMissingArea)
{
    for (LaunchFn launch : kLaunches) {
        vixo_test::ClearRecorded();
        EXPECT_EQ(launch(nullptr, 1, stream_), kFailed);
        EXPECT_EQ(vixo_test::ReportLines(), std::vector<std::string>{"EN9999 taskSqe is nullptr."});

        vixo_test::ClearRecorded();
        AttachAt({0, 9});
        // The count is 1, yet slot 9 must be released as well as slot 0.
        EXPECT_EQ(launch(area_, 1, nullptr), kFailed);
        EXPECT_EQ(vixo_test::ReportLines(), std::vector<std::string>{"EN9999 stream is nullptr."});
        EXPECT_TRUE(AllWordsClear());
        EXPECT_EQ(CallsOf(CallKind::FreeReadOnlyMem).size(), 2U);

        vixo_test::ClearRecorded();
        AttachAt({3});
        // 11 is one more than the area holds, and the memory in slot 3 must still be released.
        EXPECT_EQ(launch(area_, 11, stream_), kFailed);
        EXPECT_EQ(vixo_test::LogsEndingWith("value [11] for [sqeCount] is invalid. sqeCount is 11, greater than max "
                                            "count 10.",
                                            DLOG_ERROR)
                      .size(),
                  1U);
        EXPECT_EQ(vixo_test::ReportLines(), std::vector<std::string>{"EN0001 value=11 param=sqeCount reason=sqeCount is "
                                                                     "11, greater than max count 10."});
        EXPECT_TRUE(AllWordsClear());
        EXPECT_TRUE(CallsOf(CallKind::LaunchOne).empty());
        EXPECT_TRUE(CallsOf(CallKind::LaunchMany).empty());
    }
}

TEST_F(Launch, BatchLaunchesEachDescriptorInOrderOnTheStream)
{
    EXPECT_EQ(Vixo::TarvoBatchTaskLaunch(area_, 10, stream_), 0U);
    auto launches = CallsOf(CallKind::LaunchOne);
    ASSERT_EQ(launches.size(), 10U);
    for (uint32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(launches[i].sqes[0].words[0], i + 1);
        EXPECT_EQ(launches[i].stream, stream_);
        EXPECT_FALSE(launches[i].sync);
    }
    // A count of 0 succeeds without a launch, so the total stays at 10.
    EXPECT_EQ(Vixo::TarvoBatchTaskLaunch(area_, 0, stream_), 0U);
    EXPECT_EQ(CallsOf(CallKind::LaunchOne).size(), 10U);
}

TEST_F(Launch, BatchFailureStopsAndReleasesOnlyWhatWasNeverHandedOver)
{
    AttachAt({0, 1, 2, 7});
    // Calls are counted from 0, so the second launch fails. Descriptor 0 was launched and 1 went
    // with the failing call. Slot 2 was never reached and slot 7 lies outside the count of 3, so
    // these two are freed. The code 0x42 appears as 66 in the report.
    mpi_standin::FailLaunchCall(1, 0x42);
    EXPECT_EQ(Vixo::TarvoBatchTaskLaunch(area_, 3, stream_), kFailed);
    EXPECT_EQ(CallsOf(CallKind::LaunchOne).size(), 2U);
    EXPECT_EQ(vixo_test::ReportLines(), std::vector<std::string>{"EN9999 Build vixo cmdlist fail, ret = 66, sqe index:1."});
    auto frees = CallsOf(CallKind::FreeReadOnlyMem);
    ASSERT_EQ(frees.size(), 2U);
    EXPECT_EQ(area_[2].readOnlyMem, 0U);
    EXPECT_EQ(area_[7].readOnlyMem, 0U);
    EXPECT_NE(area_[0].readOnlyMem, 0U);  // taken by the media library with its launch
}

TEST_F(Launch, MultipleLaunchSendsAllDescriptorsInOneCallEvenNone)
{
    // Unlike the batch form, a count of 0 still makes a call, with an empty list.
    EXPECT_EQ(Vixo::TarvoMultipleTaskLaunch(area_, 0, stream_), 0U);
    EXPECT_EQ(Vixo::TarvoMultipleTaskLaunch(area_, 3, stream_), 0U);
    auto launches = CallsOf(CallKind::LaunchMany);
    ASSERT_EQ(launches.size(), 2U);
    EXPECT_TRUE(launches[0].sqes.empty());
    ASSERT_EQ(launches[1].sqes.size(), 3U);
    EXPECT_EQ(launches[1].sqes[2].words[0], 3U);

    AttachAt({0, 5});
    // Calls 0 and 1 were made above, so the next one fails, with 0x43 shown as 67.
    mpi_standin::FailLaunchCall(2, 0x43);
    EXPECT_EQ(Vixo::TarvoMultipleTaskLaunch(area_, 2, stream_), kFailed);
    EXPECT_EQ(vixo_test::ReportLines(), std::vector<std::string>{"EN9999 Build vixo cmdlist fail, ret = 67"});
    // After a failed call this form frees nothing itself, not even slot 5, which was not part of
    // the two descriptors sent.
    EXPECT_TRUE(CallsOf(CallKind::FreeReadOnlyMem).empty());
    void* notHandedOver = reinterpret_cast<void*>(area_[5].readOnlyMem);
    void* none = nullptr;
    // Slot 5 still owns its memory, so the test frees it; otherwise the count of live memory in
    // TearDown would be one too high.
    Vixo::Runtime::FreeReadOnlyMem(notHandedOver);
    // A null pointer is let through and must not count as a bad release in TearDown.
    Vixo::Runtime::FreeReadOnlyMem(none);
}

TEST_F(Launch, ReleaseVisitsAllTenSlotsAndClearsTheWords)
{
    AttachAt({2, 7});
    Vixo::FreeSqeReadOnlyMem(area_);
    EXPECT_TRUE(AllWordsClear());
    EXPECT_EQ(CallsOf(CallKind::FreeReadOnlyMem).size(), 2U);
    EXPECT_EQ(vixo_test::LogsEndingWith("free read only memory, sqe index:2", DLOG_DEBUG).size(), 1U);
    EXPECT_EQ(vixo_test::LogsEndingWith("free read only memory, sqe index:7", DLOG_DEBUG).size(), 1U);
    // The words were cleared by the first release, so a second one finds nothing to free. A null
    // area is ignored too, and the number of frees stays at 2.
    Vixo::FreeSqeReadOnlyMem(area_);
    Vixo::FreeSqeReadOnlyMem(nullptr);
    EXPECT_EQ(CallsOf(CallKind::FreeReadOnlyMem).size(), 2U);
}

}  // namespace
