/*
 * Checks the order in which the task request examines its arguments: addresses, context,
 * descriptor area, its size, argument buffer, then the kernel registry. Each refused argument
 * comes with all those checked after it broken as well, so the first report proves which check ran
 * first. The workspace request has its own check for a null context.
 */
#include "framework/GraphVixoAdaptApi.h"

#include <gtest/gtest.h>

#include "node_builder.h"
#include "records.h"

namespace {

struct EntryCase {
    const char* name;
    bool nullAddress;
    bool nullContext;
    bool nullSqe;
    uint32_t sqeSize;
    bool nullArgs;
    const char* text;  // the first refusal
};

// GoogleTest finds this overload through the type of its argument. Without it, a failing case
// would be printed as raw bytes.
void PrintTo(const EntryCase& c, std::ostream* os)
{
    *os << c.name;
}

class EntryChecks : public ::testing::TestWithParam<EntryCase> {
protected:
    void SetUp() override { vixo_test::ClearRecorded(); }
};

TEST_P(EntryChecks, TaskRequestRefusesTheFirstBrokenArgumentInOrder)
{
    const EntryCase& c = GetParam();
    // No kernel is registered here under this name, so even a request with good arguments fails,
    // and the same result check fits every case.
    auto node = vixo_test::NodeBuilder("EntryCheckNoKernel").Input({{1, 4, 4, 3}}).Output({{1, 4, 4, 3}}).Build();
    uint8_t area[640] = {};
    uint8_t args[64] = {};
    int a = 0;
    int b = 0;
    // Entry 1 is the one made null, which gives the 1 in the expected text.
    std::vector<void*> addrs{&a, c.nullAddress ? nullptr : &b, &a};
    VixoSqeInfo info{c.nullSqe ? nullptr : area, c.sqeSize, 1, c.nullArgs ? nullptr : args, sizeof(args)};
    EXPECT_EQ(Vixo::BuildVixoCmdlistV2(c.nullContext ? nullptr : node->TaskContext(), addrs, info), 0xFFFFFFFFU);
    auto reports = vixo_test::ReportLines();
    ASSERT_FALSE(reports.empty());
    // Only the first report counts; others may follow it.
    EXPECT_EQ(reports.front(), std::string("EN9999 ") + c.text);
}

// The size range is tried on both sides: 0 and 641 are refused, while 640 and 1 get past the check
// and fail later, on the null buffer and the unknown kernel.
INSTANTIATE_TEST_SUITE_P(
    Order, EntryChecks,
    ::testing::Values(
        EntryCase{"NullAddressBeforeContext", true, true, true, 0, true, "The 1 pointer of ioAddrs is nullptr."},
        EntryCase{"NullContext", false, true, true, 0, true, "context is NULL, please Check.\n"},
        EntryCase{"NullSqe", false, false, true, 0, true, "sqeInfo.sqePtr is nullptr, please Check.\n"},
        EntryCase{"ZeroSqeSize", false, false, false, 0, true,
                  "sqeInfo.sqeSize 0 should be between (0, 640], please Check.\n"},
        EntryCase{"SqeSizeAbove640", false, false, false, 641, true,
                  "sqeInfo.sqeSize 641 should be between (0, 640], please Check.\n"},
        EntryCase{"NullArgs", false, false, false, 640, true, "sqeInfo.argsPtr is nullptr, please Check. \n"},
        EntryCase{"AllGoodReachesTheRegistry", false, false, false, 1, false,
                  "Kernel [EntryCheckNoKernel] is not supported."}),
    [](const ::testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

TEST(EntryChecksWorkspace, WorkspaceRequestRefusesANullContext)
{
    vixo_test::ClearRecorded();
    size_t size = 0;
    EXPECT_EQ(Vixo::CalcOpWorkspaceMemSize(nullptr, size), 0xFFFFFFFFU);
    // This text has a space before the newline; the one for the task request has none.
    EXPECT_EQ(vixo_test::ReportLines(), std::vector<std::string>{"EN9999 context is NULL, please Check. \n"});
}

}  // namespace
