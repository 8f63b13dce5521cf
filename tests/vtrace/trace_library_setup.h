#ifndef TESTS_VTRACE_TRACE_LIBRARY_SETUP_H
#define TESTS_VTRACE_TRACE_LIBRARY_SETUP_H

// The tracing library set up as its load would set it up on the host side, with the trace root in
// a scratch directory, and taken down as its unload would.

#include "trace_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace vtrace_test {

class TraceLibraryTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    const std::string& Root() const { return root_.Path(); }

private:
    ScratchDir root_;
};

}  // namespace vtrace_test

#endif
