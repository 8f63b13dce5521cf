// What each kernel does of its own: value conversions, attribute rules, output formats and the
// one-channel destination.

#include <gmock/gmock.h>

#include <functional>

#include "colour_fixture.h"

namespace vixo_test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using mpi_standin::CallKind;

using KernelEdges = ColourTest;

// Runs the node end to end; the setter texts of its build, or the reports when it failed.
std::vector<std::string> RunForSettings(RuntimeDriver& driver, NodeBuilder& builder)
{
    // The two kinds of result share one return type, so a caller has to compare the texts
    // themselves to tell success from failure. The recording is not cleared here; a test that runs
    // twice has to clear it in between, or the second result would include the first run's
    // settings.
    auto node = builder.Build();
    auto result = driver.Run(*node);
    if (result.taskResults != std::vector<uint32_t>{0}) {
        return ReportLines();
    }
    std::vector<std::string> texts;
    for (const auto& call : mpi_standin::Calls()) {
        // Settings are recorded with the checks as well, so taking them from the builds alone
        // avoids listing each one twice.
        if (call.kind == CallKind::Build) {
            for (const auto& s : call.settings) {
                texts.push_back(s.first + "=" + s.second);
            }
        }
    }
    return texts;
}

// UINT8 means are scaled by 1/255: 51 gives 0.2 and 128 gives 0.50196. FLOAT16 means are converted
// without scaling: 0x3C00 is 1, 0x8000 keeps its sign as -0, and 0x0001 is 2^-24, about 5.96e-08.
TEST_F(KernelEdges, ContrastMeansByDataType)
{
    struct Case {
        const void* data;
        ko::DataType type;
        const char* setting;
    };
    // The tensor claims three values, so the fourth byte, 9, lies past its end and must not show
    // up in the setting.
    const uint8_t bytes[4] = {0, 255, 51, 9};
    const uint8_t half[4] = {128, 0, 0, 0};
    const uint16_t halves[3] = {0x3C00, 0x8000, 0x0001};
    const Case cases[] = {
        {bytes, ko::DT_UINT8, "SetContrastParam=factor=2 mean=0,1,0.20000000000000001"},
        {half, ko::DT_UINT8, "SetContrastParam=factor=2 mean=0.50196078431372548,0,0"},
        {halves, ko::DT_FLOAT16, "SetContrastParam=factor=2 mean=1,-0,5.9604644775390625e-08"},
    };
    for (const Case& c : cases) {
        ClearRecorded();
        NodeBuilder builder("AdjustContrastWithMean");
        builder.Input(PictureSpec()).Input(HostSpec(c.data, 3, c.type)).Input(HostSpec(factor_, 1)).Output(PictureSpec());
        EXPECT_EQ(RunForSettings(driver_, builder), std::vector<std::string>{c.setting});
    }
}

// An exponent field of 31 is reserved for infinity and NaN. Decoded like an ordinary exponent,
// 0x7C00 would become 2^16 = 65536; the ordinary 0x3800 beside it must still give 0.5.
TEST_F(KernelEdges, ContrastFloat16MeanOfExponent31IsInfinityNotAFiniteValue)
{
    const uint16_t halves[3] = {0x7C00, 0xFC00, 0x3800};
    NodeBuilder builder("AdjustContrastWithMean");
    builder.Input(PictureSpec()).Input(HostSpec(halves, 3, ko::DT_FLOAT16)).Input(HostSpec(factor_, 1)).Output(PictureSpec());
    EXPECT_EQ(RunForSettings(driver_, builder), std::vector<std::string>{"SetContrastParam=factor=2 mean=inf,-inf,0.5"});
}

// Five means are accepted, but 4 and 5 are ignored and the fourth slot is 0. The variances 4, 9
// and 16 arrive as the divisor unchanged, where a square root would have made them 2, 3 and 4.
TEST_F(KernelEdges, NormalizeTakesThreeValuesEachAndNoSquareRoot)
{
    const float means[5] = {1, 2, 3, 4, 5};
    NodeBuilder builder("NormalizeV2");
    builder.Input(PictureSpec()).Input(HostSpec(means, 5)).Input(HostSpec(variance3_, 3)).Output(PictureSpec());
    EXPECT_EQ(RunForSettings(driver_, builder),
              std::vector<std::string>{"SetNormalizeParam=mean=1,2,3,0 divisor=4,9,16,0"});
}

// The first op type takes an addend, so 0 changes nothing; the V2 type takes a multiplier, so 1
// changes nothing. Both have to end in the same setting, multiplier 1 and addend 0.
TEST_F(KernelEdges, BrightnessIdentityFromEitherOpType)
{
    const float zero[1] = {0.0F};
    const float one[1] = {1.0F};
    NodeBuilder v1("AdjustBrightness");
    v1.Input(PictureSpec()).Input(HostSpec(zero, 1)).Output(PictureSpec());
    NodeBuilder v2("AdjustBrightnessV2");
    v2.Input(PictureSpec()).Input(HostSpec(one, 1)).Output(PictureSpec());
    EXPECT_EQ(RunForSettings(driver_, v1), std::vector<std::string>{"SetBrightnessParam=multiplier=1 addend=0"});
    ClearRecorded();
    EXPECT_EQ(RunForSettings(driver_, v2), std::vector<std::string>{"SetBrightnessParam=multiplier=1 addend=0"});
}

// The report is looked for anywhere in the list, as this test does not fix what else is reported.
// Had the run succeeded, the list would hold settings instead and the search would fail.
TEST_F(KernelEdges, BrightnessFormatTheExecutorRefusesEndsBeforeTheBuild)
{
    NodeBuilder builder("AdjustBrightness");
    builder.Input(PictureSpec()).Input(HostSpec(scalar_, 1)).Output(PictureSpec(ko::FORMAT_NHWC, ko::DT_FLOAT));
    auto reports = RunForSettings(driver_, builder);
    EXPECT_THAT(reports, Contains("EN9999 Check param_ pic format fail, please check."));
    EXPECT_TRUE(CallsOf(CallKind::Build).empty());
}

struct BlurCase {
    const char* name;
    // The order is kernel size, sigma, padding mode. Attributes are told apart by position, so
    // leaving out the middle one takes AbsentAttr to hold its place, while the last can simply be
    // omitted.
    std::function<void(NodeBuilder&)> attrs;
    std::vector<std::string> expected;  // the first reports, or the setting on success
};

const std::vector<BlurCase>& BlurCases()
{
    // The entry (1 << 32) + 3 is 4294967299, whose low 32 bits are 3: cut down without a check it
    // would pass for a valid kernel size. A negative entry is refused by the same rule. The
    // padding mode has to match exactly, so a capital letter or an empty text is refused.
    static const std::vector<BlurCase> cases = {
        {"OneKernelEntry", [](NodeBuilder& b) { b.ListIntAttr({3}).RawAttr(ListFloatRecord({1, 1})).StringAttr("reflect"); },
         {"EN0001 value=1 param=kernelSize list size reason=Context kernelSize list size 1 is not equal 2."}},
        {"EmptyKernelList", [](NodeBuilder& b) { b.RawAttr(ListIntRecord({})).RawAttr(ListFloatRecord({1, 1})).StringAttr("reflect"); },
         {"EN0001 value=0 param=kernelSize list size reason=Context kernelSize list size 0 is not equal 2."}},
        {"KernelEntryBeyond32Bits",
         [](NodeBuilder& b) { b.ListIntAttr({(1LL << 32) + 3, 3}).RawAttr(ListFloatRecord({1, 1})).StringAttr("reflect"); },
         {"EN0001 value=4294967299 param=kernelSize reason=Context kernelSize entry 0 is 4294967299, which does not fit "
          "32 bits."}},
        {"NegativeKernelEntry",
         [](NodeBuilder& b) { b.ListIntAttr({3, -3}).RawAttr(ListFloatRecord({1, 1})).StringAttr("reflect"); },
         {"EN0001 value=-3 param=kernelSize reason=Context kernelSize entry 1 is -3, which does not fit 32 bits."}},
        {"ThreeSigmas", [](NodeBuilder& b) { b.ListIntAttr({3, 3}).RawAttr(ListFloatRecord({1, 1, 1})).StringAttr("reflect"); },
         {"EN0001 value=3 param=Sigma list size reason=Context sigma list size 3 is not equal to 2."}},
        {"NoSigma", [](NodeBuilder& b) { b.ListIntAttr({3, 3}).AbsentAttr().StringAttr("reflect"); },
         {"EN0003 param=sigma"}},
        {"NoPaddingMode", [](NodeBuilder& b) { b.ListIntAttr({3, 3}).RawAttr(ListFloatRecord({1, 1})); },
         {"EN0003 param=paddingMode"}},
        {"CapitalisedMode", [](NodeBuilder& b) { b.ListIntAttr({3, 3}).RawAttr(ListFloatRecord({1, 1})).StringAttr("Constant"); },
         {"EN0001 value=Constant param=paddingMode reason=Only support padding mode constant and reflect, mode is: "
          "Constant."}},
        {"EmptyMode", [](NodeBuilder& b) { b.ListIntAttr({3, 3}).RawAttr(ListFloatRecord({1, 1})).StringAttr(""); },
         {"EN0001 value= param=paddingMode reason=Only support padding mode constant and reflect, mode is: ."}},
        {"Constant", [](NodeBuilder& b) { b.ListIntAttr({7, 5}).RawAttr(ListFloatRecord({0.25F, 2})).StringAttr("constant"); },
         {"kernel=7x5 sigma=0.25,2 border=0 fill=0,0,0"}},
    };
    return cases;
}

class BlurAttributes : public ColourTest, public ::testing::WithParamInterface<BlurCase> {};

// A refused case must report its own fault first and the kernel's general message directly after
// it. Since the faults sit at different attributes, this also shows that each reading stops at the
// first one.
TEST_P(BlurAttributes, ReadInOrderWithTheirRules)
{
    const BlurCase& c = GetParam();
    NodeBuilder builder("GaussianBlur");
    builder.Input(PictureSpec()).Output(PictureSpec());
    c.attrs(builder);
    auto got = RunForSettings(driver_, builder);
    // The one successful case is recognised by its name, so renaming it in the list would send it
    // down the refusal path. Its expected text is a part of the setting, not a report.
    if (std::string(c.name) == "Constant") {
        ASSERT_EQ(got.size(), 1U);
        EXPECT_THAT(got[0], HasSubstr(c.expected[0]));
        return;
    }
    // The extra one is the kernel's message; the check also keeps the range and the index below
    // within the list.
    ASSERT_GE(got.size(), c.expected.size() + 1);
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + c.expected.size()), c.expected);
    EXPECT_EQ(got[c.expected.size()], "EN9999 Get gaussian blur config fail.");
}

void PrintTo(const BlurCase& c, std::ostream* os)
{
    *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(Blur, BlurAttributes, ::testing::ValuesIn(BlurCases()),
                         [](const ::testing::TestParamInfo<BlurCase>& info) { return std::string(info.param.name); });

// The refusal comes from the rule on the output's format, and the report gives the format as 1012.
// Just the first report is compared, because later ones may follow from the callers.
TEST_F(KernelEdges, SaturationV2RefusesAFloatOutputTheCheckerWouldAccept)
{
    NodeBuilder builder("AdjustSaturationV2");
    builder.Input(PictureSpec()).Input(HostSpec(scalar_, 1)).Output(PictureSpec(ko::FORMAT_NHWC, ko::DT_FLOAT)).StringAttr("HWC");
    auto reports = RunForSettings(driver_, builder);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports[0], "EN0001 value=1012 param=Output pic format reason=The format of output pic should be RGB_888 "
                          "or RGB_888_PLANAR.");
}

// An alpha of 1.5 lies outside 0 to 1 and is passed on unclamped, so beta becomes 1 - 1.5 = -0.5.
// The work picture's stride of 48 is 16 pixels of 3 bytes, although both pictures of the node are
// planar.
TEST_F(KernelEdges, SaturationV2BetaIsOneMinusAlphaWithoutRange)
{
    const float alpha[1] = {1.5F};
    NodeBuilder builder("AdjustSaturationV2");
    builder.Input(PictureSpec(ko::FORMAT_NCHW)).Input(HostSpec(alpha, 1)).Output(PictureSpec(ko::FORMAT_NCHW)).StringAttr("CHW");
    auto got = RunForSettings(driver_, builder);
    ASSERT_EQ(got.size(), 1U) << ::testing::PrintToString(got);
    EXPECT_THAT(got[0], HasSubstr("alpha=1.5 beta=-0.5 gamma=0"));
    // A planar destination still gets a packed RGB work picture.
    EXPECT_THAT(got[0], HasSubstr("ws=48 hs=16 fmt=12}"));
}

// What a destination tensor should become once it holds a single channel. The stride is in bytes,
// and the buffer size is that stride times the 16 rows.
struct GreyCase {
    const char* name;
    TensorSpec output;
    zu_pixel_format format;
    uint32_t widthStride;
    uint32_t bufferSize;
};

// The destination is rewritten to one channel whatever the tensor's layout: 16 pixels of one byte
// give a stride of 16 and 16 * 16 = 256 bytes, and 16 floats give 64 and 1024. Width and height
// stay at 16 throughout.
TEST_F(KernelEdges, GrayscaleOneChannelDestinations)
{
    TensorSpec oneChannel = PictureSpec();
    oneChannel.dims = {1, 16, 16, 1};
    TensorSpec padded = PictureSpec();
    // Storage is wider than the visible shape, 20 pixels a row against 16, which gives 20 * 16 =
    // 320 bytes for the one-channel picture.
    padded.storageDims = std::vector<int64_t>{1, 16, 20, 3};
    const GreyCase cases[] = {
        {"eight-bit packed", PictureSpec(), PIXEL_FORMAT_YUV_400, 16, 256},
        {"one-channel tensor", oneChannel, PIXEL_FORMAT_YUV_400, 16, 256},
        {"float packed", PictureSpec(ko::FORMAT_NHWC, ko::DT_FLOAT), PIXEL_FORMAT_FLOAT32_SINGLE, 64, 1024},
        {"eight-bit planar", PictureSpec(ko::FORMAT_NCHW), PIXEL_FORMAT_YUV_400, 16, 256},
        // The padded row keeps its pitch: 20 pixels, not the 16 of the width.
        {"padded eight-bit packed", padded, PIXEL_FORMAT_YUV_400, 20, 320},
    };
    for (const GreyCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClearRecorded();
        NodeBuilder builder("RgbToGrayscale");
        builder.Input(PictureSpec()).Output(c.output).StringAttr("HWC").IntAttr(1);
        auto node = builder.Build();
        ASSERT_EQ(driver_.Run(*node).taskResults, std::vector<uint32_t>{0}) << ::testing::PrintToString(ReportLines());
        auto builds = CallsOf(CallKind::Build);
        // Exactly one build is needed before builds[0] can be read, so this has to stop the test.
        ASSERT_EQ(builds.size(), 1U);
        EXPECT_EQ(builds[0].dst.picture_format, c.format);
        EXPECT_EQ(builds[0].dst.picture_width_stride, c.widthStride);
        EXPECT_EQ(builds[0].dst.picture_buffer_size, c.bufferSize);
        EXPECT_EQ(builds[0].dst.picture_width, 16U);
        EXPECT_EQ(builds[0].dst.picture_height, 16U);
    }
}

// Each case has a single fault, in the source or in the destination, so the first report
// identifies the check that refused. The width of 4097 is one above the upper limit of 4096, and
// the missing build call shows that nothing went on to the executor's build.
TEST_F(KernelEdges, GrayscalePictureChecksRefuseBeforeAnyRewrite)
{
    TensorSpec wide = PictureSpec();
    wide.dims = {1, 16, 4097, 3};
    TensorSpec int16Out = PictureSpec();
    int16Out.dataType = ko::DT_INT16;
    struct Case {
        const char* what;
        TensorSpec input;
        TensorSpec output;
        std::string checkReport;  // the one check that refuses, the source's before the destination's
    };
    const Case cases[] = {
        {"source too wide", wide, PictureSpec(),
         "EN0001 value=4097 param=Pic width reason=pic width should be in [6, 4096], width is 4097."},
        {"destination of a typed format", PictureSpec(), int16Out,
         "EN0001 value=112 param=Output pic format reason=Vixo not supported output pic format: 112."},
    };
    for (const auto& c : cases) {
        ClearRecorded();
        NodeBuilder builder("RgbToGrayscale");
        builder.Input(c.input).Output(c.output).StringAttr("HWC").IntAttr(1);
        auto node = builder.Build();
        auto result = driver_.Run(*node);
        // Indexing needs exactly one task result. The next line asks just for a failure, leaving
        // its code open.
        ASSERT_EQ(result.taskResults.size(), 1U);
        EXPECT_NE(result.taskResults[0], 0U);
        auto reports = ReportLines();
        ASSERT_FALSE(reports.empty()) << c.what;
        EXPECT_EQ(reports[0], c.checkReport) << c.what;
        // One report from the check and three from the callers; a second picture check reporting
        // as well would raise the count.
        EXPECT_EQ(reports.size(), 4U) << c.what << ": the check's report, then the kernel's callers'";
        EXPECT_TRUE(CallsOf(CallKind::Build).empty());
    }
}

}  // namespace
}  // namespace vixo_test
