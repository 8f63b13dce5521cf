/*
 * Gives the descriptor tensors and nodes it cannot make a picture from and compares everything it
 * reports, in order, from the innermost cause to the outermost step. The table-driven part covers
 * bad formats, ranks, dimensions and sizes, each on a node of its own with the records cleared
 * first. The rest covers nodes that lack a piece the descriptor needs, and the form of the log
 * records. Because whole report lists are compared, an extra, missing or reordered report fails a
 * test.
 */
#include "framework/DynamicGraphOpsDesc.h"

#include <string>
#include <vector>

#include "descriptor_fixture.h"
#include "record_match.h"

namespace vixo_test {
namespace {

// The two outer reports, spelled once. Each follows the cause when the step it names gives up.
const std::string kWidthHeight = "EN9999 Get pic width and height failed.";
const std::string kShapeInfo = "EN9999 GetPicShapeInfo Fail.";

// `reports` is the complete list expected, not a subset. `name` becomes part of the test name, so
// it must be unique in the table and made of letters, digits or underscores.
struct RefusalCase {
    const char* name;
    TensorSpec tensor;
    std::vector<std::string> reports;
};

using PictureRefusal = RecordsClearedWithParam<RefusalCase>;

TEST_P(PictureRefusal, ReportsFromTheCauseOutwardsWithoutSizeOrAddress)
{
    const RefusalCase& c = GetParam();
    auto node = NodeBuilder("PicOp").Input(c.tensor).Build();
    Vixo::DynamicGraphOpsDesc desc(node->TaskContext(), {Addr(0x100)});
    // Filled with marks instead of zeros, so a write made before the refusal would show. Address
    // and buffer size must keep 0x77 and 1; the other fields are not checked.
    zu_imc_pic_info pic{Addr(0x77), 1, 2, 3, 4, 5, static_cast<zu_pixel_format>(6)};
    EXPECT_EQ(desc.GetSrcPicInfo(pic), 0xFFFFFFFFU);
    EXPECT_EQ(ReportLines(), c.reports);
    EXPECT_EQ(pic.picture_address, Addr(0x77));
    EXPECT_EQ(pic.picture_buffer_size, 1U);
}

// For causes found while width and height are being worked out. Failures that add a report or
// happen later, such as a buffer size that is too large, spell out their own list.
std::vector<std::string> Chain(const std::string& cause)
{
    return {cause, kWidthHeight, kShapeInfo};
}

// Word puts the sub-format above the low eight bits: Word(45, 9) is 45 + 9 * 256 = 2349, the koFmt
// reported. The storage width 4294967302 is 2^32 + 6 and would pass as 6 if cut to 32 bits.
// OriginRankTooSmall has four storage dimensions, but an origin shape of two has no dimension 2 to
// read. The last row needs 40000 * 40000 * 3 * 4 = 19200000000 bytes; its width and height are
// fine, so the report about them is absent.
INSTANTIATE_TEST_SUITE_P(
    Tensors, PictureRefusal,
    ::testing::Values(
        RefusalCase{"UnknownPrimary", Tensor({1, 4, 6}, Word(3), ko::DT_UINT8),
                    Chain("EN0001 value=3 param=KoPicPriFmt reason=KoPicPriFmt: 3 not supported yet.")},
        RefusalCase{"NdUnsettled", Tensor({1, 4, 5, 6}, ko::FORMAT_ND, ko::DT_UINT8),
                    {"EN9999 Do not support to infer this FORMAT_ND",
                     "EN0001 value=2 param=KoPicPriFmt reason=KoPicPriFmt: 2 not supported yet.", kWidthHeight,
                     kShapeInfo}},
        RefusalCase{"FiveDims", Tensor({1, 1, 4, 6, 3}, ko::FORMAT_NHWC, ko::DT_UINT8),
                    Chain("EN0001 value=5 param=dimNum reason=dimNum: 5 should be 3 or 4.\n")},
        RefusalCase{"YuvSubFormatWithoutRow", Tensor({1, 4, 6, 1}, Word(45, 9), ko::DT_FLOAT),
                    Chain("EN0001 value=2349 param=koFmt reason=pic format not support koFmt: 2349, picPriFmt: 45, "
                          "picSubFmt: 9, picDataType: 4.\n")},
        RefusalCase{"SecondYuvPrimaryPrintsItself", Tensor({1, 4, 6, 1}, Word(46, 14), ko::DT_UINT8),
                    Chain("EN0001 value=3630 param=koFmt reason=pic format not support koFmt: 3630, picPriFmt: 46, "
                          "picSubFmt: 14, picDataType: 4.\n")},
        RefusalCase{"SingleChannelOfUnlistedType", Tensor({1, 4, 6, 1}, Word(45, 13), static_cast<ko::DataType>(5)),
                    Chain("EN0001 value=3373 param=koFmt reason=pic format not support koFmt: 3373, picPriFmt: 45, "
                          "picSubFmt: 13, picDataType: 5.\n")},
        RefusalCase{"HeightZero", Tensor({1, 0, 6, 3}, ko::FORMAT_NHWC, ko::DT_UINT8),
                    Chain("EN0001 value=0 param=origin shape reason=The origin shape dimension 1 is 0, should be in "
                          "[1, 4294967295].\n")},
        RefusalCase{"WidthNegative", Tensor({1, 4, -6, 3}, ko::FORMAT_NHWC, ko::DT_UINT8),
                    Chain("EN0001 value=-6 param=origin shape reason=The origin shape dimension 2 is -6, should be "
                          "in [1, 4294967295].\n")},
        RefusalCase{"StorageWidthPast32Bits",
                    Tensor({1, 4, 6, 3}, ko::FORMAT_NHWC, ko::DT_UINT8, {1, 4, 4294967302LL, 3}),
                    Chain("EN0001 value=4294967302 param=storage shape reason=The storage shape dimension 2 is "
                          "4294967302, should be in [1, 4294967295].\n")},
        RefusalCase{"OriginRankTooSmall", Tensor({4, 6}, ko::FORMAT_NHWC, ko::DT_UINT8, {1, 4, 6, 3}),
                    Chain("EN0001 value=2 param=originDimNum reason=origin dimNum: 2 cannot hold dimension 2.\n")},
        RefusalCase{"BufferPast32Bits", Tensor({1, 3, 40000, 40000}, ko::FORMAT_NCHW, ko::DT_FLOAT),
                    {"EN0001 value=19200000000 param=picture_buffer_size reason=Pic of format 1006, width stride "
                     "40000 and height stride 40000 needs 19200000000 bytes, more than 4294967295.\n",
                     "EN9999 Configure pic buffer size failed.", kShapeInfo}}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

using PictureMissing = RecordsCleared;

// Three different gaps end in the same two reports: no node information, an output that was never
// declared, and a tensor slot that is null.
TEST_F(PictureMissing, AbsentNodeTensorOrSlotIsANullArgument)
{
    auto bare = NodeBuilder("PicOp").Input({{1, 4, 6, 3}}).NoComputeNodeInfo().Build();
    auto oneInput = NodeBuilder("PicOp").Input({{1, 4, 6, 3}}).Build();
    auto emptySlot = NodeBuilder("PicOp").Input({{1, 4, 6, 3}}).Build();
    emptySlot->TaskSlots()[0] = nullptr;
    for (auto* node : {bare.get(), oneInput.get(), emptySlot.get()}) {
        ClearRecorded();
        Vixo::DynamicGraphOpsDesc desc(node->TaskContext(), {nullptr, nullptr});
        zu_imc_pic_info pic{};
        // The node with one input is asked for its output, which it lacks; the other two are asked
        // for their input.
        EXPECT_EQ(node == oneInput.get() ? desc.GetDstPicInfo(pic) : desc.GetSrcPicInfo(pic), 0xFFFFFFFFU);
        EXPECT_EQ(ReportLines(), (std::vector<std::string>{"EN0003 param=shape", kShapeInfo}));
    }
}

TEST_F(PictureMissing, NodeWithoutTensorDescriptionsIsRefusedBeforeReadingThem)
{
    auto node = NodeBuilder("PicOp").Input({{1, 4, 6, 3}}).Build();
    // Only a copy of the node information loses its input descriptions. The context points at this
    // local afterwards, so it has to outlive the descriptor calls below.
    kort::ComputeNodeInfo info = *node->TaskContext()->computeNodeInfo;
    info.inputDescs = nullptr;
    node->TaskContext()->computeNodeInfo = &info;
    Vixo::DynamicGraphOpsDesc desc(node->TaskContext(), {nullptr});
    zu_imc_pic_info pic{};
    // With the layout given by the caller the missing description is the single report.
    // GetSrcPicInfo then adds its own two, which makes three over both calls.
    EXPECT_EQ(desc.GetPicShapeInfo(pic, true, 0, ko::FORMAT_NHWC), 0xFFFFFFFFU);
    EXPECT_EQ(desc.GetSrcPicInfo(pic), 0xFFFFFFFFU);
    EXPECT_EQ(ReportLines(),
              (std::vector<std::string>{"EN0003 param=tensorDesc", "EN0003 param=shape", kShapeInfo}));
}

TEST_F(PictureMissing, RecordsNameTheDescriptorFile)
{
    auto node = NodeBuilder("PicOp").Input({{1, 4, 6, 3}}).NoComputeNodeInfo().Build();
    Vixo::DynamicGraphOpsDesc desc(node->TaskContext(), {nullptr});
    zu_imc_pic_info pic{};
    EXPECT_EQ(desc.GetSrcPicInfo(pic), 0xFFFFFFFFU);
    auto errors = LogsEndingWith("Error 0xa0078015: GetPicShapeInfo Fail.", DLOG_ERROR);
    ASSERT_EQ(errors.size(), 1U);
    // rfind with position 0 tests for a prefix: the record has to begin with the descriptor's
    // name.
    EXPECT_EQ(errors[0].rfind("[DynamicGraphOpsDesc:", 0), 0U) << errors[0];
    auto nullRecords = LogsEndingWith("Argument [shape] must not be null.", DLOG_ERROR);
    ASSERT_EQ(nullRecords.size(), 1U);
    // The line number is taken from the record itself, so moving code in the descriptor does not
    // break this comparison.
    EXPECT_EQ(nullRecords[0], PlainRecord("DynamicGraphOpsDesc", "GetPicShapeInfo",
                                                     LineIn(nullRecords[0]),
                                                     "Argument [shape] must not be null."));
}

}  // namespace
}  // namespace vixo_test
