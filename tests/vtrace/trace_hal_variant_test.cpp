// Drivers that lack one symbol. This binary does not link the driver stand-in: each case loads a
// variant by its path in a child process, and the library's dlopen by name then finds that one.
#include "trace_test_support.h"
#include "utrace/trace_attr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <string>

namespace {

using vtrace_test::ChildExit;
using vtrace_test::CountMessages;
using vtrace_test::RunInChild;

// Without the environment variable the path starts at the current directory, as in
// ./hal_variants/without_halGetAPIVersion/libvelmar_hal.so.
std::string VariantPath(const char* symbol)
{
    const char* dir = std::getenv("VIXO_TEST_LIB_DIR");
    return std::string(dir != nullptr ? dir : ".") + "/hal_variants/without_" + symbol + "/libvelmar_hal.so";
}

TEST(TraceHalVariant, WithoutApiVersionTracesButRefusesDeviceReports)
{
    ChildExit exit = RunInChild([] {
        // Has to come before TraceAttrInit, which looks the driver up. The handle is not closed,
        // so the variant stays loaded until the child ends. Exit code 90 means the variant did not
        // load, 91 a wrong state after init, and 92 wrong records.
        if (dlopen(VariantPath("halGetAPIVersion").c_str(), RTLD_NOW) == nullptr) {
            return 90;
        }
        velmarlog::ClearRecords();
        if (TraceAttrInit() != TRACE_SUCCESS || !VtraceCheckSupported() || VtraceCheckApiVersion()) {
            return 91;
        }
        // The missing symbol is logged twice in different words: once as a warning and once as an
        // error.
        if (CountMessages(DLOG_WARN, "can not find function\"halGetAPIVersion\" symbol.") != 1 ||
            CountMessages(DLOG_ERROR, "can not find function\"halGetAPIVersion\".") != 1) {
            return 92;
        }
        TraceAttrExit();
        return 0;
    });
    EXPECT_FALSE(exit.bySignal);
    EXPECT_EQ(exit.code, 0);
}

TEST(TraceHalVariant, WithoutPlatformInfoBehavesAsTheDeviceSide)
{
    ChildExit exit = RunInChild([] {
        if (dlopen(VariantPath("drvGetPlatformInfo").c_str(), RTLD_NOW) == nullptr) {
            return 90;
        }
        velmarlog::ClearRecords();
        // The version stays 0 although this variant lacks only the platform query: with the
        // platform unknown, init still succeeds but no version is reported.
        if (TraceAttrInit() != TRACE_SUCCESS || VtraceCheckSupported() ||
            TraceAttrGetPlatform() != TRACE_PLATFORM_UNKNOWN || TraceAttrGetApiVersion() != 0) {
            return 91;
        }
        if (CountMessages(DLOG_ERROR, "can not find function\"drvGetPlatformInfo\".") != 1) {
            return 92;
        }
        TraceAttrExit();
        return 0;
    });
    EXPECT_FALSE(exit.bySignal);
    EXPECT_EQ(exit.code, 0);
}

}  // namespace
