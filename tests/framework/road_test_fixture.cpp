/*
 * Prepares the state shared by the road tests: one static driver serves the whole suite, while
 * scripts, records and memory baselines are renewed for each test.
 */
#include "road_test_fixture.h"

namespace vixo_test {

RuntimeDriver RoadTest::driver_;

void RoadTest::SetUpTestSuite()
{
    std::string error;
    // A failed load returns from here at once, so test kernels are registered only when the
    // plug-in is present.
    ASSERT_TRUE(driver_.Load(RuntimeDriver::DefaultPluginPath(), &error)) << error;
    RegisterTestKernels();
}

void RoadTest::SetUp()
{
    ClearRecorded();
    ClearSeen();
    SetKernelScript(KernelScript());
    velmarlog::SetEnabledLevel(DLOG_DEBUG);
    liveBefore_ = mpi_standin::LiveReadOnlyMem();
    badBefore_ = mpi_standin::BadReleases();
}

void RoadTest::TearDown()
{
    EXPECT_EQ(mpi_standin::LiveReadOnlyMem(), liveBefore_) << "read-only memory leaked";
    EXPECT_EQ(mpi_standin::BadReleases(), badBefore_) << "read-only memory released twice";
}

NodeBuilder RoadTest::OneInOneOut(const std::string& opType)
{
    NodeBuilder builder(opType);
    builder.Input({{1, 16, 16, 3}}).Output({{1, 16, 16, 3}});
    return builder;
}

}  // namespace vixo_test
