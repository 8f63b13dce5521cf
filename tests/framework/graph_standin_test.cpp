/*
 * Checks the helpers that take the place of the graph runtime and the error manager in the tests.
 * They cover kernel registration by name, attribute storage, the slots of a kernel context and the
 * list of reports. What matters most to their users is that an absent item reads as null and that
 * order is kept.
 */
#include "error_manager/error_manager.h"
#include "graph_standin/error_manager_control.h"
#include "graph_standin/runtime_control.h"
#include "kort/kernel_register.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

// The return values of this function and the two after it are not read; the tests compare only
// their addresses.
uint32_t RunA(kort::KernelContext*)
{
    return 1;
}

uint32_t RunB(kort::KernelContext*)
{
    return 2;
}

uint32_t Create(const ko::Node*, kort::KernelContext*)
{
    return 3;
}

TEST(GraphStandin, RegistrationChainIsFoundByNameAndLaterChainsReplaceTheFunctions)
{
    // This registration object lives until the program ends, while the one further down is a
    // temporary, gone at its semicolon. The effect of both must last.
    static kort::KernelRegisterV2 first = kort::KernelRegisterV2("StandinKernelX").RunFunc(RunA).OutputsCreatorFunc(Create);
    kort_standin::KernelFuncs funcs;
    ASSERT_TRUE(kort_standin::FindKernel("StandinKernelX", &funcs));
    EXPECT_EQ(funcs.run, &RunA);
    EXPECT_EQ(funcs.outputsCreator, &Create);

    // Names no outputs creator, so only the run function may change; the creator from the first
    // chain has to stay.
    kort::KernelRegisterV2("StandinKernelX").RunFunc(RunB);
    ASSERT_TRUE(kort_standin::FindKernel("StandinKernelX", &funcs));
    EXPECT_EQ(funcs.run, &RunB);
    EXPECT_EQ(funcs.outputsCreator, &Create);
    EXPECT_FALSE(kort_standin::FindKernel("StandinKernelY", &funcs));
}

TEST(GraphStandin, AttributesKeepTheirBytesAlignedAndAbsentIndexesGiveNull)
{
    kort::RuntimeAttrs attrs;
    int64_t value = -7;
    kort_standin::RuntimeAttrsWriter::Append(attrs, &value, sizeof(value));
    // An absent attribute still takes up an index: the count below is 3, and "HWC" is found at 2,
    // not 1.
    kort_standin::RuntimeAttrsWriter::AppendAbsent(attrs);
    // Four bytes are three letters and the terminating zero, which the string comparison below
    // needs.
    kort_standin::RuntimeAttrsWriter::Append(attrs, "HWC", 4);
    ASSERT_EQ(attrs.GetAttrNum(), 3U);
    const void* p0 = attrs.GetPointerByIndex(0);
    ASSERT_NE(p0, nullptr);
    // An int64_t is read through this pointer, so it must lie on a multiple of 8.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p0) % 8, 0U);
    EXPECT_EQ(*static_cast<const int64_t*>(p0), -7);
    EXPECT_EQ(attrs.GetPointerByIndex(1), nullptr);
    EXPECT_STREQ(static_cast<const char*>(attrs.GetPointerByIndex(2)), "HWC");
    EXPECT_EQ(attrs.GetPointerByIndex(3), nullptr);
}

TEST(GraphStandin, ContextSlotsOutOfRangeOrEmptyReadAsNull)
{
    kort::Chain in0{reinterpret_cast<void*>(0x10), nullptr};
    kort::Chain out0{reinterpret_cast<void*>(0x20), nullptr};
    // Inputs come first and outputs follow in the same array. With 2 inputs and 1 output, output 0
    // is slot 2.
    kort::Chain* slots[] = {&in0, nullptr, &out0};
    kort::KernelContext context{2, 1, nullptr, slots};
    EXPECT_EQ(context.GetInputPointer<void>(0), reinterpret_cast<void*>(0x10));
    EXPECT_EQ(context.GetInput(1), nullptr);
    // Slot 2 is filled, but with the output. The limit is the number of inputs, not the length of
    // the array.
    EXPECT_EQ(context.GetInput(2), nullptr);
    EXPECT_EQ(context.GetOutputPointer<void>(0), reinterpret_cast<void*>(0x20));
    // Output 1 would be slot 3, past the end of the array, so the index must be refused before the
    // slot is read.
    EXPECT_EQ(context.GetOutput(1), nullptr);
    EXPECT_EQ(context.GetInputDesc(0), nullptr);
}

TEST(GraphStandin, ErrorManagerKeepsBothReportFormsInOrder)
{
    // Reports last from test to test, and the count below is exact.
    error_manager_standin::ClearReports();
    ErrorManager::GetInstance().QRXReportErrMessage("EN0003", {"param"}, {"output0"});
    // This form takes a format with arguments and stores the finished text; the one above stores
    // keys and values.
    error_message::ReportInnerError("FileA", "FuncB", 42, "EN9999", "failed, ret=%d.", -1);
    auto reports = error_manager_standin::Reports();
    ASSERT_EQ(reports.size(), 2U);
    EXPECT_FALSE(reports[0].inner);
    EXPECT_EQ(reports[0].code, "EN0003");
    EXPECT_EQ(reports[0].keys, std::vector<std::string>{"param"});
    EXPECT_EQ(reports[0].values, std::vector<std::string>{"output0"});
    EXPECT_TRUE(reports[1].inner);
    EXPECT_EQ(reports[1].code, "EN9999");
    EXPECT_EQ(reports[1].file, "FileA");
    EXPECT_EQ(reports[1].function, "FuncB");
    EXPECT_EQ(reports[1].line, 42U);
    EXPECT_EQ(reports[1].text, "failed, ret=-1.");
}

}  // namespace
