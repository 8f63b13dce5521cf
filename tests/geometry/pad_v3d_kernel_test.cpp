// "PadV3D": the border widths from the height and width rows chosen by the source's layout and
// input 0's rank, the make-border modes, the fill values, and the order of the executor's calls.

#include <gmock/gmock.h>

#include "geometry_fixture.h"

namespace vixo_test {
namespace {

using ::testing::ElementsAre;
using mpi_standin::CallKind;

// Runs "PadV3D" on sources of varying layout, rank and paddings, and reads the border description
// that reaches the executor's padding setter. PadNode supplies the node for most tests, and
// OnlyBorder fetches the recorded border afterwards. Bad paddings, modes, formats or attributes
// end in the args result with no executor made. A refusing setter or an unavailable processor ends
// in the cmdlist result. Loops over several runs clear the records first, because OnlyBorder
// expects exactly one call.
class PadV3DKernelTest : public GeometryTest {
protected:
    // Attributes are appended by position: paddings, then fill, then mode, and the kernel finds
    // them by that order. The output is 227 high and 231 wide for any source, which fits a 224 x
    // 224 picture with the default widths: 224 + 1 + 2 and 224 + 3 + 4.
    static NodeBuilder PadNode(const TensorSpec& src, const std::vector<std::vector<int64_t>>& paddings,
                               const std::string& mode = "constant", int64_t fill = 7)
    {
        NodeBuilder builder("PadV3D");
        builder.Input(src).Output(RgbSpec(227, 231)).ListListIntAttr(paddings).IntAttr(fill).StringAttr(mode);
        return builder;
    }
    // The count check does not stop the test, so an empty record gives a zeroed border instead of
    // an index past the end.
    static zu_imc_make_border_info OnlyBorder()
    {
        auto pads = mpi_standin::GeometryCallsOf("SetPaddingParaForOpKernel");
        EXPECT_EQ(pads.size(), 1U);
        return pads.empty() ? zu_imc_make_border_info{} : pads[0].border;
    }
};

TEST_F(PadV3DKernelTest, PackedRankFourRunsToOneLaunch)
{
    auto node = NodeFor("PadV3D").Build();
    auto result = driver_.Run(*node);
    ASSERT_EQ(result.taskResults, std::vector<uint32_t>{0}) << ::testing::PrintToString(ReportLines());
    EXPECT_TRUE(ReportLines().empty());
    // The padding setter comes before the block layout, the reverse of the order "ImgCrop" uses.
    EXPECT_THAT(ExecutorMethods(), ElementsAre("SetPaddingParaForOpKernel", "SetBlkDimNum"));
    auto pad = mpi_standin::GeometryCallsOf("SetPaddingParaForOpKernel")[0];
    EXPECT_EQ(pad.src.picture_address, node->TensorAddress(0));
    EXPECT_EQ(pad.dst.picture_address, node->TensorAddress(1));
    EXPECT_EQ(pad.dst.picture_width, 231U);
    EXPECT_FALSE(pad.splitIn);
    const zu_imc_make_border_info border = pad.border;
    EXPECT_EQ(border.top, 1U);
    EXPECT_EQ(border.bottom, 2U);
    EXPECT_EQ(border.left, 3U);
    EXPECT_EQ(border.right, 4U);
    EXPECT_EQ(border.border_type, ZU_IMC_BORDER_CONSTANT);
    EXPECT_EQ(border.fill_value[0], 7.0);
    EXPECT_EQ(border.fill_value[1], 7.0);
    EXPECT_EQ(border.fill_value[2], 7.0);
    // The fill value goes into the first three entries; the fourth stays 0.
    EXPECT_EQ(border.fill_value[3], 0.0);
    auto builds = CallsOf(CallKind::Build);
    ASSERT_EQ(builds.size(), 1U);
    EXPECT_EQ(builds[0].argsLimit, 8192U);
    EXPECT_TRUE(builds[0].split);
    EXPECT_FALSE(LogsEndingWith("pad [top, bottom, left, right] = [1, 2, 3, 4], mode constant, constValues = 7",
                                DLOG_DEBUG).empty());
}

struct RowsRow {
    const char* name;
    TensorSpec src;
    std::vector<std::vector<int64_t>> paddings;
};

// Failure messages name the row.
void PrintTo(const RowsRow& row, std::ostream* os)
{
    *os << row.name;
}

// Takes raw dimensions, so a test can describe rank-three tensors and formats with extra bits; the
// other fields of the spec keep their defaults.
TensorSpec PictureTensor(std::vector<int64_t> dims, ko::Format format, ko::DataType type)
{
    TensorSpec tensorSpec;
    tensorSpec.dims = std::move(dims);
    tensorSpec.format = format;
    tensorSpec.dataType = type;
    return tensorSpec;
}

class PadV3DRows : public PadV3DKernelTest, public ::testing::WithParamInterface<RowsRow> {};

// Each row of the table puts {1, 2} where height belongs and {3, 4} where width belongs, so one
// set of expected borders serves them all. Reading a wrong row would bring in a 0 or a 9, or swap
// the pairs.
TEST_P(PadV3DRows, HeightAndWidthRowsFollowLayoutAndRank)
{
    auto node = PadNode(GetParam().src, GetParam().paddings).Build();
    ASSERT_EQ(RunKernel(*node, "PadV3D").cmdlist, 0U) << ::testing::PrintToString(ReportLines());
    const zu_imc_make_border_info border = OnlyBorder();
    EXPECT_EQ(border.top, 1U);
    EXPECT_EQ(border.bottom, 2U);
    EXPECT_EQ(border.left, 3U);
    EXPECT_EQ(border.right, 4U);
}

// Counting from 0, the height and width rows are 1 and 2 for packed rank four, 2 and 3 for planar
// rank four, 0 and 1 for packed rank three, and 1 and 2 for planar rank three.
INSTANTIATE_TEST_SUITE_P(
    Layouts, PadV3DRows,
    ::testing::Values(
        RowsRow{"PlanarRankFour", PictureTensor({1, 3, 224, 224}, ko::FORMAT_NCHW, ko::DT_UINT8), {{0, 0}, {0, 0}, {1, 2}, {3, 4}}},
        RowsRow{"PackedFloatRankThree", PictureTensor({224, 224, 3}, ko::FORMAT_NHWC, ko::DT_FLOAT), {{1, 2}, {3, 4}, {0, 0}}},
        RowsRow{"PlanarFloatRankThree", PictureTensor({3, 224, 224}, ko::FORMAT_NCHW, ko::DT_FLOAT), {{0, 0}, {1, 2}, {3, 4}}},
        // Rows beyond the width row are not looked at.
        RowsRow{"PackedRankFourWithExtraRows", PictureTensor({1, 224, 224, 3}, ko::FORMAT_NHWC, ko::DT_UINT8),
                {{9, 9}, {1, 2}, {3, 4}, {9, 9}, {9, 9}}}),
    [](const ::testing::TestParamInfo<RowsRow>& info) { return std::string(info.param.name); });

TEST_F(PadV3DKernelTest, ModesMapToTheMakeBorderTypes)
{
    const std::vector<std::pair<std::string, zu_imc_bord_type>> modes = {
        {"constant", ZU_IMC_BORDER_CONSTANT}, {"edge", ZU_IMC_BORDER_EDGE},
        {"symmetric", ZU_IMC_BORDER_SYMMETRIC}, {"reflect", ZU_IMC_BORDER_REFLECT}};
    for (const auto& [mode, type] : modes) {
        SCOPED_TRACE(mode);
        ClearRecorded();
        // A negative fill shows that the signed value survives the conversion to double: -3
        // arrives as -3.0, not as a large unsigned number.
        auto node = PadNode(RgbSpec(224, 224), {{0, 0}, {1, 2}, {3, 4}, {0, 0}}, mode, -3).Build();
        ASSERT_EQ(RunKernel(*node, "PadV3D").cmdlist, 0U) << ::testing::PrintToString(ReportLines());
        EXPECT_EQ(OnlyBorder().border_type, type);
        EXPECT_EQ(OnlyBorder().fill_value[2], -3.0);
        EXPECT_EQ(OnlyBorder().fill_value[3], 0.0);
    }
}

TEST_F(PadV3DKernelTest, WidthsKeepTheirLow32Bits)
{
    // Paddings are 64-bit, borders unsigned 32-bit. -1 becomes 4294967295, and 0x100000002, which
    // is 2^32 + 2, becomes 2; neither is refused.
    auto node = PadNode(RgbSpec(224, 224), {{0, 0}, {-1, 0x100000002LL}, {3, 4}, {0, 0}}).Build();
    ASSERT_EQ(RunKernel(*node, "PadV3D").cmdlist, 0U) << ::testing::PrintToString(ReportLines());
    EXPECT_EQ(OnlyBorder().top, 4294967295U);
    EXPECT_EQ(OnlyBorder().bottom, 2U);
}

struct PadRefusalRow {
    const char* name;
    TensorSpec src;
    std::vector<std::vector<int64_t>> paddings;
    std::string mode;
    std::vector<std::string> reports;
};

// Failure messages name the row.
void PrintTo(const PadRefusalRow& row, std::ostream* os)
{
    *os << row.name;
}

class PadV3DRefusal : public PadV3DKernelTest, public ::testing::WithParamInterface<PadRefusalRow> {};

// The whole report list is compared, in order, from the most specific line to the outermost
// caller's line.
TEST_P(PadV3DRefusal, FailsWithItsReportsAndMakesNoExecutor)
{
    auto node = PadNode(GetParam().src, GetParam().paddings, GetParam().mode).Build();
    EXPECT_EQ(RunKernel(*node, "PadV3D").args, 0xFFFFFFFFU);
    EXPECT_EQ(ReportLines(), GetParam().reports);
    EXPECT_EQ(mpi_standin::ExecutorsMade(kPasteExecutor), 0U);
}

// Packed rank four needs row 2 for the width, so two rows fall one short; planar rank four needs
// row 3, so three rows fall short too. Row and format failures come from the border step and carry
// its "BorderInfo fail" line, while mode failures carry only the outer line. "Constant" is refused
// because modes are matched with their case. The YUV source has enough rows and a known mode, so
// its format alone causes the refusal.
INSTANTIATE_TEST_SUITE_P(
    PadV3D, PadV3DRefusal,
    ::testing::Values(
        PadRefusalRow{"TwoRowsForPackedRankFour", RgbSpec(224, 224), {{0, 0}, {1, 2}}, "constant",
                      {"EN0001 value=2 param=paddings reason=paddings has 2 rows, row 2 is the width row.",
                       "EN9999 Get PadV3D BorderInfo fail.", "EN9999 Get PadV3D info fail."}},
        PadRefusalRow{"ThreeRowsForPlanarRankFour", RgbSpec(224, 224, ko::FORMAT_NCHW), {{0, 0}, {1, 2}, {3, 4}},
                      "constant",
                      {"EN0001 value=3 param=paddings reason=paddings has 3 rows, row 3 is the width row.",
                       "EN9999 Get PadV3D BorderInfo fail.", "EN9999 Get PadV3D info fail."}},
        PadRefusalRow{"UnknownMode", RgbSpec(224, 224), {{0, 0}, {1, 2}, {3, 4}, {0, 0}}, "replicate",
                      {"EN0001 value=replicate param=Border mode reason=do not support border mode replicate.",
                       "EN9999 Get PadV3D info fail."}},
        PadRefusalRow{"ModeInCapitals", RgbSpec(224, 224), {{0, 0}, {1, 2}, {3, 4}, {0, 0}}, "Constant",
                      {"EN0001 value=Constant param=Border mode reason=do not support border mode Constant.",
                       "EN9999 Get PadV3D info fail."}},
        PadRefusalRow{"YuvSource", PictureTensor({1, 480, 640, 1}, static_cast<ko::Format>(ko::FORMAT_YUV | (1 << 8)), ko::DT_UINT8),
                      {{0, 0}, {1, 2}, {3, 4}, {0, 0}}, "constant",
                      {"EN0001 value=1 param=Input pic format reason=do not support input format 1.",
                       "EN9999 Get PadV3D BorderInfo fail.", "EN9999 Get PadV3D info fail."}}),
    [](const ::testing::TestParamInfo<PadRefusalRow>& info) { return std::string(info.param.name); });

TEST_F(PadV3DKernelTest, MissingAttributesAreReportedByTheirGetter)
{
    NodeBuilder builder("PadV3D");
    // AbsentAttr takes up the fill value's position, so the mode remains the third attribute and
    // only the integer getter fails. Three lines follow: the getter's, its caller's and the outer
    // one.
    builder.Input(RgbSpec(224, 224)).Output(RgbSpec(227, 231)).ListListIntAttr({{0, 0}, {1, 2}, {3, 4}, {0, 0}})
        .AbsentAttr().StringAttr("constant");
    auto node = builder.Build();
    EXPECT_EQ(RunKernel(*node, "PadV3D").args, 0xFFFFFFFFU);
    EXPECT_THAT(ReportLines(), ElementsAre("EN0003 param=attrPointer", "EN9999 Get PadV3D IntAttr fail.",
                                           "EN9999 Get PadV3D info fail."));
}

TEST_F(PadV3DKernelTest, RefusedBorderStopsBeforeTheBlockLayoutAndTheBuilder)
{
    mpi_standin::ScriptGeometry("SetPaddingParaForOpKernel", false);
    auto node = NodeFor("PadV3D").Build();
    EXPECT_EQ(RunKernel(*node, "PadV3D").cmdlist, 0xFFFFFFFFU);
    EXPECT_THAT(ReportLines(), ElementsAre("EN9999 Set make border user para fail, please check."));
    // SetBlkDimNum is absent from the list: the refusal ends the run before the block layout is
    // set.
    EXPECT_THAT(ExecutorMethods(), ElementsAre("SetPaddingParaForOpKernel"));
    EXPECT_TRUE(CallsOf(CallKind::Build).empty());
}

TEST_F(PadV3DKernelTest, MissingProcessorGivesTheNullArgumentCode)
{
    mpi_standin::SetProcessorAvailable(false);
    auto node = NodeFor("PadV3D").Build();
    // Unlike "ImgCrop", which gives 0xFFFFFFFF and an EN0003 report here, this kernel returns its
    // own code with an EN9999 line.
    EXPECT_EQ(RunKernel(*node, "PadV3D").cmdlist, 0xA0078006U);
    EXPECT_THAT(ReportLines(), ElementsAre("EN9999 imcProcessor_ is nullptr"));
    EXPECT_EQ(mpi_standin::ExecutorsMade(kPasteExecutor), 0U);
}

}  // namespace
}  // namespace vixo_test
