#ifndef VIXO_TESTS_FRAMEWORK_ROAD_TEST_FIXTURE_H
#define VIXO_TESTS_FRAMEWORK_ROAD_TEST_FIXTURE_H

// Loads the real plug-in once through the runtime driver and registers the test kernels in it.
// Every test starts from empty records and the default kernel script, and must leave no read-only
// memory behind.

#include <gtest/gtest.h>

#include "mpi_calls.h"
#include "mpi_standin/mpi_control.h"
#include "node_builder.h"
#include "records.h"
#include "runtime_driver.h"
#include "test_kernels.h"

namespace vixo_test {

class RoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // One input and one output picture of the scripted op type (or `opType`).
    static NodeBuilder OneInOneOut(const std::string& opType = kScriptedOp);

    static RuntimeDriver driver_;
    size_t liveBefore_ = 0;
    size_t badBefore_ = 0;
};

}  // namespace vixo_test

#endif
