// "WarpPerspective": the workspace it asks for, the remap table it has built into workspace block 0
// on the request's stream, the remap it configures, and its refusals.

#include <gmock/gmock.h>

#include <functional>

#include "geometry_fixture.h"

namespace vixo_test {
namespace {

using ::testing::ElementsAre;
using mpi_standin::CallKind;

// The default node's destination is 240 rows of 320 pixels, and the table takes 8 bytes for each
// of them: 320 * 240 * 8 = 614400. The sizes and report texts below depend on this product, so
// changing the default destination means changing both.
constexpr size_t kTableBytes = 320 * 240 * 8;

// Tests either take the default node from NodeFor or vary one property through PerspectiveNode.
// The fixture keeps the workspace memory in blocks_, while workspace_ holds bare pointers into it,
// so blocks_ must not be resized between UseHostWorkspace and the run.
class WarpPerspectiveTest : public GeometryTest {
protected:
    // Two real blocks of the table's size, so a table written into the wrong one shows.
    void UseHostWorkspace()
    {
        // Zeroing both blocks on each call removes what an earlier run wrote, so a nonzero byte
        // comes from the current run. The pointers are taken after the assign because it may
        // reallocate.
        blocks_.assign(2, std::vector<uint8_t>(kTableBytes, 0));
        workspace_ = {blocks_[0].data(), blocks_[1].data()};
        workspaceSizes_ = {kTableBytes, kTableBytes};
        // With the fill on, building the table leaves kLutFillByte in the memory it was given,
        // which is why the blocks must be real, writable memory.
        mpi_standin::SetLutFill(true);
    }
    NodeBuilder PerspectiveNode(const char* mode, const char* border, bool withConstant,
                                const TensorSpec& src = RgbSpec(480, 640), const TensorSpec& dst = RgbSpec(240, 320),
                                const char* layout = "HWC")
    {
        NodeBuilder builder("WarpPerspective");
        builder.Input(src).Input(HostSpec(perspective_, {3, 3}, ko::DT_DOUBLE)).Output(dst);
        // Attributes are positional: two absent ones hold places 0 and 1, so the mode is 2, the
        // border 3, the constant 4 and the layout 5.
        builder.AbsentAttr().AbsentAttr().StringAttr(mode).StringAttr(border);
        if (withConstant) {
            builder.FloatAttr(2.5F);
        } else {
            // The missing constant still takes its place; without this call the layout string
            // would move from position 5 to 4.
            builder.AbsentAttr();
        }
        builder.StringAttr(layout);
        return builder;
    }
    std::vector<std::vector<uint8_t>> blocks_;
};

TEST_F(WarpPerspectiveTest, WorkspaceIsEightBytesPerDestinationPixel)
{
    auto node = NodeFor("WarpPerspective").Build();
    auto result = driver_.Run(*node, 0);
    ASSERT_EQ(result.workspaceResult, 0U) << ::testing::PrintToString(ReportLines());
    ASSERT_FALSE(result.workspaceSizes.empty());
    // Only the destination counts: the 640 x 480 source does not enter the 614400 bytes.
    EXPECT_EQ(result.workspaceSizes[0], kTableBytes);
    EXPECT_FALSE(LogsEndingWith("For op Perspective, workspace memSize is 614400", DLOG_DEBUG).empty());
}

// Follows one default request through both phases: the table's inputs and place, the bytes
// written, then the remap that has to read the same table.
TEST_F(WarpPerspectiveTest, TableIsBuiltIntoBlockZeroOnTheStreamThenTheSourceIsRemappedThroughIt)
{
    UseHostWorkspace();
    auto node = NodeFor("WarpPerspective").Build();
    KernelRun run = RunKernel(*node, "WarpPerspective");
    ASSERT_EQ(run.args, 0U) << ::testing::PrintToString(ReportLines());
    ASSERT_EQ(run.cmdlist, 0U) << ::testing::PrintToString(ReportLines());
    EXPECT_THAT(ExecutorMethods(), ElementsAre("GetPerspectiveLutForExCpy", "SetRemapPara"));

    auto table = mpi_standin::GeometryCallsOf("GetPerspectiveLutForExCpy")[0];
    EXPECT_EQ(table.src.picture_address, nullptr) << "the table builder is made with the checker alone";
    // Row by row this is the identity with a shift of 3 in x and 5 in y. The two different shifts
    // would reveal a transposed or reordered matrix.
    EXPECT_THAT(table.coeffs, ElementsAre(1.0, 0.0, 3.0, 0.0, 1.0, 5.0, 0.0, 0.0, 1.0));
    EXPECT_EQ(table.interpolation, 0U);
    EXPECT_EQ(table.stream, node->Stream());
    EXPECT_EQ(table.lut.lut_address, reinterpret_cast<uintptr_t>(blocks_[0].data()));
    EXPECT_EQ(table.lut.lut_size, kTableBytes);
    EXPECT_EQ(table.lut.src_width, 640U);
    EXPECT_EQ(table.lut.src_height, 480U);
    EXPECT_EQ(table.lut.dst_width, 320U);
    EXPECT_EQ(table.lut.dst_height, 240U);
    EXPECT_EQ(table.lut.reserved, 0U);
    // Checking the first and the last byte shows that the fill spans all 614400 bytes of the
    // block, not just its start.
    EXPECT_EQ(blocks_[0].front(), mpi_standin::kLutFillByte);
    EXPECT_EQ(blocks_[0].back(), mpi_standin::kLutFillByte);
    EXPECT_EQ(blocks_[1].front(), 0U) << "block 1 is not the table's";

    auto remap = mpi_standin::GeometryCallsOf("SetRemapPara")[0];
    EXPECT_EQ(remap.executor, kWarpExecutor);
    EXPECT_EQ(remap.src.picture_address, node->TensorAddress(0));
    EXPECT_EQ(remap.dst.picture_address, node->TensorAddress(2));
    // This ties the two calls together: the remap must read from the address the table was built
    // at, or it would sample through unrelated memory.
    EXPECT_EQ(remap.lut.lut_address, table.lut.lut_address);
    // Code 1 is the border without a constant, hence the four zeros; the constant border is code 0
    // in the next test.
    EXPECT_EQ(remap.config.border_type, 1U);
    EXPECT_THAT(remap.config.border_value, ElementsAre(0.0, 0.0, 0.0, 0.0));
    auto builds = CallsOf(CallKind::Build);
    ASSERT_EQ(builds.size(), 1U);
    EXPECT_EQ(builds[0].argsLimit, 20480U);
    EXPECT_FALSE(builds[0].split);
    // The log prints the coefficient's raw IEEE 754 bits: 3.0 is 1.5 * 2^1, so the biased exponent
    // is 0x400 and the fraction starts with 8, giving 4008000000000000.
    EXPECT_FALSE(LogsEndingWith("coeffs[2] is 4008000000000000", DLOG_DEBUG).empty());
}

// The single float attribute is spread over the first three border values and the fourth stays 0.
// 2.5 is exact in binary, so comparing for equality holds whatever the floating-point width.
TEST_F(WarpPerspectiveTest, ConstantBorderTakesItsValueAndNearestIsCodeOne)
{
    UseHostWorkspace();
    auto node = PerspectiveNode("nearest", "BORDER_CONSTANT", true).Build();
    ASSERT_EQ(RunKernel(*node, "WarpPerspective").cmdlist, 0U) << ::testing::PrintToString(ReportLines());
    auto remap = mpi_standin::GeometryCallsOf("SetRemapPara")[0];
    EXPECT_EQ(remap.config.interpolation, 1U);
    EXPECT_EQ(remap.config.border_type, 0U);
    EXPECT_THAT(remap.config.border_value, ElementsAre(2.5, 2.5, 2.5, 0.0));
    // The table builder and the remap each receive the interpolation code, so both are checked;
    // they have to agree on it.
    EXPECT_EQ(mpi_standin::GeometryCallsOf("GetPerspectiveLutForExCpy")[0].interpolation, 1U);
}

// 4097 is one pixel over 4096. The table's size depends on the destination alone, so the arguments
// phase still succeeds and builds it; the refusal comes in the command list phase, before any
// Build call.
TEST_F(WarpPerspectiveTest, AWiderSourceBuildsTheTableButFailsTheFourKChecks)
{
    UseHostWorkspace();
    auto node = PerspectiveNode("bilinear", "BORDER_REPLICATE", false, RgbSpec(480, 4097)).Build();
    KernelRun run = RunKernel(*node, "WarpPerspective");
    ASSERT_EQ(run.args, 0U);
    EXPECT_EQ(run.cmdlist, 0xFFFFFFFFU);
    EXPECT_EQ(mpi_standin::GeometryCallsOf("GetPerspectiveLutForExCpy").size(), 1U);
    EXPECT_TRUE(CallsOf(CallKind::Build).empty());
}

// The layout attribute says CHW to match the NCHW tensors, so both agree on height and width. The
// split comes last, after the remap is configured, whereas the packed source above is not split.
TEST_F(WarpPerspectiveTest, PlanarSourcesAreSplitBeforeTheBuild)
{
    UseHostWorkspace();
    auto node = PerspectiveNode("bilinear", "BORDER_REPLICATE", false, RgbSpec(480, 640, ko::FORMAT_NCHW),
                                RgbSpec(240, 320, ko::FORMAT_NCHW), "CHW")
                    .Build();
    ASSERT_EQ(RunKernel(*node, "WarpPerspective").cmdlist, 0U) << ::testing::PrintToString(ReportLines());
    EXPECT_THAT(ExecutorMethods(), ElementsAre("GetPerspectiveLutForExCpy", "SetRemapPara", "SplitRGBPlannerTo3Y8"));
}

TEST_F(WarpPerspectiveTest, ATableLargerThanTheSizedWorkspaceIsRefusedBeforeItIsWritten)
{
    // The workspace request reads the output shape by the layout attribute (HWC: 240 x 3); the task
    // reads the NCHW tensor as 320 x 240, whose table would overrun the blocks the runtime made.
    auto node = PerspectiveNode("bilinear", "BORDER_REPLICATE", false, RgbSpec(480, 640, ko::FORMAT_NCHW),
                                RgbSpec(240, 320, ko::FORMAT_NCHW))
                    .Build();
    // The driver makes the blocks from the kernel's own workspace answer, so the disagreement
    // between the two phases can show. UseHostWorkspace would hide it by supplying blocks of the
    // full table size.
    const RuntimeDriver::RunResult run = driver_.Run(*node);
    ASSERT_EQ(run.workspaceSizes.size(), 2U);
    // Read as HWC, the output's 3 x 240 x 320 shape gives height and width 3 and 240, hence 5760
    // bytes, against the 614400 that the task needs.
    EXPECT_EQ(run.workspaceSizes[0], 240U * 3U * 8U);
    EXPECT_EQ(run.taskResults, std::vector<uint32_t>{0xFFFFFFFFU});
    EXPECT_THAT(ReportLines(), ::testing::Contains("EN0001 value=614400 param=lutSize reason=The remap table needs "
                                                   "614400 bytes, workspace block 0 holds 5760."));
    EXPECT_TRUE(mpi_standin::GeometryCallsOf("GetPerspectiveLutForExCpy").empty());
    EXPECT_TRUE(CallsOf(CallKind::LaunchOne).empty());
}

// The table goes into block 0 as the runtime made it, whatever size the runtime was asked for: a
// block of exactly the table's bytes is enough, one byte fewer is not.
TEST_F(WarpPerspectiveTest, TheTableIsHeldAgainstTheBlockTheRuntimeMade)
{
    struct Row {
        const char* name;
        uint64_t blockBytes;
        bool fits;
    };
    // The last two rows sit on either side of the limit, 614399 and 614400 bytes, so a comparison
    // that is off by one fails one of them.
    const Row rows[] = {
        {"16 bytes", 16, false},
        {"one byte short", kTableBytes - 1, false},
        {"exactly the table", kTableBytes, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClearRecorded();
        auto node = NodeFor("WarpPerspective").Build();
        ASSERT_TRUE(driver_.Prepare(*node));
        // This must come between Prepare and GenerateTask: the task then sees the row's block size
        // instead of the one the workspace request led to.
        node->SetWorkspaceBlocks({row.blockBytes, row.blockBytes});
        const uint32_t result = driver_.GenerateTask(*node);
        if (row.fits) {
            EXPECT_EQ(result, 0U) << ::testing::PrintToString(ReportLines());
            EXPECT_EQ(CallsOf(CallKind::LaunchOne).size(), 1U);
            continue;
        }
        EXPECT_EQ(result, 0xFFFFFFFFU);
        EXPECT_THAT(ReportLines(), ::testing::Contains("EN0001 value=614400 param=lutSize reason=The remap table needs "
                                                       "614400 bytes, workspace block 0 holds " +
                                                       std::to_string(row.blockBytes) + "."));
        EXPECT_FALSE(LogsEndingWith("workspace block 0 holds " + std::to_string(row.blockBytes) + ".", DLOG_ERROR)
                         .empty());
        EXPECT_TRUE(mpi_standin::GeometryCallsOf("GetPerspectiveLutForExCpy").empty());
        EXPECT_TRUE(CallsOf(CallKind::LaunchOne).empty());
    }
}

// 32768 x 16384 destination pixels of 8 bytes are 2^32 bytes: the table's 32-bit size would wrap to
// 0, so it is refused before it is built, though the workspace request sized just as much.
TEST_F(WarpPerspectiveTest, ATableBeyond32BitsIsRefusedBeforeItIsBuilt)
{
    // Bare addresses are enough here because the refusal comes before anything is written through
    // them.
    workspace_ = {Addr(0xe0000000), Addr(0xe1000000)};
    auto node = PerspectiveNode("bilinear", "BORDER_REPLICATE", false, RgbSpec(480, 640), RgbSpec(16384, 32768)).Build();
    KernelRun run = RunKernel(*node, "WarpPerspective");
    EXPECT_EQ(run.args, 0xFFFFFFFFU);
    // The whole list is compared, so a block size report next to the 32-bit one would fail the
    // test. The value is printed as 4294967296, not 0, which shows that the size is computed in
    // more than 32 bits.
    EXPECT_EQ(ReportLines(), (std::vector<std::string>{
                                 "EN0001 value=4294967296 param=lutSize reason=Remap table of 4294967296 bytes does "
                                 "not fit 32 bits.",
                                 "EN9999 Get RemapLut fail."}));
    EXPECT_TRUE(mpi_standin::GeometryCallsOf("GetPerspectiveLutForExCpy").empty());
}

TEST_F(WarpPerspectiveTest, RefusalsOfTheSettingsAndTheTable)
{
    // Nodes and scripts are functions so that each runs inside the loop, after the records are
    // cleared. The reports are the full expected list in order, from the innermost cause to the
    // outermost step that gave up.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Node>()> node;
        std::function<void()> script;
        std::vector<std::string> reports;
    };
    const std::vector<Case> cases = {
        {"cubic", [&] { return PerspectiveNode("cubic", "BORDER_REPLICATE", false).Build(); }, [] {},
         {"EN0001 value=cubic param=interpolationMode reason=Only support bilinear and nearest, current interpolation is cubic.",
          "EN9999 Get transform_config info fail."}},
        {"unknown border", [&] { return PerspectiveNode("bilinear", "BORDER_WRAP", false).Build(); }, [] {},
         {"EN0001 value=BORDER_WRAP param=borderType reason=Only support CONSTANT and REPLICATE, current border_type is BORDER_WRAP.",
          "EN9999 Get transform_config info fail."}},
        {"constant without value", [&] { return PerspectiveNode("bilinear", "BORDER_CONSTANT", false).Build(); }, [] {},
         {"EN0003 param=attrPointer", "EN9999 Get WarpPerspective constantValue Attr fail.",
          "EN9999 Get transform_config info fail."}},
        {"short matrix",
         [&] {
             // The matrix is nine doubles, 9 * 8 = 72 bytes, so 71 is the largest size that must
             // be refused.
             auto n = NodeFor("WarpPerspective").Build();
             n->TensorAt(1).tensorData.size = 71;
             return n;
         },
         [] {},
         {"EN0001 value=71 param=Input1 tensor size reason=Perspective kernel, Input1 tensor size 71 shouldn't be less than 72.",
          "EN9999 Get RemapLut fail."}},
        {"matrix without address",
         [&] {
             auto n = NodeFor("WarpPerspective").Build();
             // The size stays at its full value, so the missing address alone causes the refusal.
             n->TensorAt(1).tensorData.addr = nullptr;
             return n;
         },
         [] {}, {"EN0003 param=matrix", "EN9999 Get RemapLut fail."}},
        {"no matrix tensor",
         [&] {
             auto n = NodeFor("WarpPerspective").Build();
             n->TaskSlots()[1] = nullptr;
             return n;
         },
         [] {}, {"EN0003 param=input1Tensor", "EN9999 Get RemapLut fail."}},
        {"no stream",
         [&] {
             auto n = NodeFor("WarpPerspective").Build();
             // The stream is the last input, so its slot is found from the input count rather than
             // by a fixed index.
             n->TaskSlots()[n->TaskContext()->GetInputNum() - 1] = nullptr;
             return n;
         },
         [] {}, {"EN9999 stream is nullptr.", "EN9999 Get RemapLut fail."}},
        // Without a stream input the last input is the workspace block list, which is no stream.
        {"no stream input", [&] { return NodeFor("WarpPerspective").NoStream().Build(); }, [] {},
         {"EN9999 stream is nullptr.", "EN9999 Get RemapLut fail."}},
        {"table not built", [&] { return NodeFor("WarpPerspective").Build(); },
         [] { mpi_standin::ScriptGeometry("GetPerspectiveLutForExCpy", false); },
         {"EN9999 get perspective lut fail, please check.", "EN9999 Get RemapLut fail."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearRecorded();
        UseHostWorkspace();
        // The script has to be in place before RunKernel, since the table is built during the
        // arguments phase.
        c.script();
        auto node = c.node();
        EXPECT_EQ(RunKernel(*node, "WarpPerspective").args, 0xFFFFFFFFU);
        EXPECT_EQ(ReportLines(), c.reports);
        // Both sides are booleans: the builder's call list must be empty for every case except
        // "table not built", the one case that gets as far as calling it.
        EXPECT_EQ(mpi_standin::GeometryCallsOf("GetPerspectiveLutForExCpy").empty(),
                  std::string(c.name) != "table not built")
            << "the table was asked for";
        EXPECT_TRUE(CallsOf(CallKind::Build).empty());
    }
}

TEST_F(WarpPerspectiveTest, WithoutWorkspaceBlocksTheTableHasNowhereToGo)
{
    auto node = NodeFor("WarpPerspective").Build();
    EXPECT_EQ(RunKernel(*node, "WarpPerspective").args, 0xFFFFFFFFU);
    EXPECT_THAT(ReportLines(), ::testing::Contains("EN9999 Get workSpaceMem failed."));
    // Clearing between the runs makes the checks below speak for the second one: the block list
    // now exists, but its entries are null, which gives a different report from having no list.
    ClearRecorded();
    workspace_ = {nullptr, nullptr};
    EXPECT_EQ(RunKernel(*node, "WarpPerspective").args, 0xFFFFFFFFU);
    EXPECT_THAT(ReportLines(), ::testing::Contains("EN0001 value=nullptr param=workSpaceMem reason=Workspace block 0 has no address."));
    EXPECT_TRUE(mpi_standin::GeometryCallsOf("GetPerspectiveLutForExCpy").empty());
}

}  // namespace
}  // namespace vixo_test
