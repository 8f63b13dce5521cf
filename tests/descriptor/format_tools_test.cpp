/*
 * Checks the two helpers that turn tensor and picture data into a layout.
 * ConfigureStrideAndBufferSize rounds width and height up to their alignments and derives strides
 * and buffer size from the pixel format; InferDataFormatND settles an ND shape as NCHW or NHWC.
 * Both change their argument in place, so the tables pair each input with the state expected
 * afterwards, including what a refusal must leave alone.
 */
#include "framework/VixoTools.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records.h"

namespace {

constexpr uint32_t kKept = 0xABCD;  // stride sentinel: a refused layout leaves it

// The fields up to heightAlign are inputs and the last three are the expected results. The format
// is a plain number so that values without a layout can be tried too.
struct LayoutCase {
    const char* name;
    uint32_t format;
    uint32_t width;
    uint32_t height;
    uint32_t widthAlign;
    uint32_t heightAlign;
    uint32_t widthStride;
    uint32_t heightStride;
    uint32_t size;
};

class StrideAndBufferSize : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(StrideAndBufferSize, LaysOutThePicture)
{
    const LayoutCase& c = GetParam();
    // The size starts at a nonzero value, so an expected 0 proves that a refusal clears it instead
    // of leaving it.
    zu_pic_info pic{reinterpret_cast<void*>(0x99), 0x5555, c.width, c.height, kKept, kKept,
                    static_cast<zu_pixel_format>(c.format)};
    Vixo::ConfigureStrideAndBufferSize(pic, c.widthAlign, c.heightAlign);
    EXPECT_EQ(pic.picture_width_stride, c.widthStride);
    EXPECT_EQ(pic.picture_height_stride, c.heightStride);
    EXPECT_EQ(pic.picture_buffer_size, c.size);
    EXPECT_EQ(pic.picture_address, reinterpret_cast<void*>(0x99));
    EXPECT_EQ(pic.picture_width, c.width);
    EXPECT_EQ(pic.picture_height, c.height);
}

// Alignment works on pixels before the bytes are counted: an RGB width of 1921 rounds up to 1984,
// then gives a stride of 5952. Semi-planar sizes are stride times height times 3 / 2, rounded
// down, so 7 x 5 gives 52. A zero alignment or width yields zero strides, while an unknown format
// or an overflow keeps the old strides; all of them end with size 0. The sums need more than 32
// bits: 65536 x 32768 x 3 is too large for them, yet its half, 3221225472, fits and is accepted.
INSTANTIATE_TEST_SUITE_P(
    Formats, StrideAndBufferSize,
    ::testing::Values(
        LayoutCase{"Nv12FullHd", 1, 1920, 1080, 64, 16, 1920, 1088, 3133440},
        LayoutCase{"RgbFullHd", 12, 1920, 1080, 64, 16, 5760, 1088, 6266880},
        LayoutCase{"Nv12OddWidth", 1, 1921, 1080, 64, 16, 1984, 1088, 3237888},
        LayoutCase{"RgbOddWidth", 12, 1921, 1080, 64, 16, 5952, 1088, 6475776},
        LayoutCase{"HalfDropped", 1, 7, 5, 1, 1, 7, 5, 52},
        LayoutCase{"Grey", 0, 10, 3, 4, 2, 12, 4, 48},
        LayoutCase{"Yuv422Packed", 1000, 8, 2, 1, 1, 8, 2, 32},
        LayoutCase{"Yvu422Packed", 1001, 8, 2, 1, 1, 8, 2, 32},
        LayoutCase{"Yuv444", 5, 8, 2, 1, 1, 8, 2, 48},
        LayoutCase{"TwoBytesPerPixel", 9, 8, 2, 1, 1, 16, 2, 32},
        LayoutCase{"FourBytesPerPixel", 1002, 8, 2, 1, 1, 32, 2, 64},
        LayoutCase{"FourBytesPerPixelLast", 17, 8, 2, 1, 1, 32, 2, 64},
        LayoutCase{"WidthAlignZero", 12, 100, 10, 0, 1, 0, 10, 0},
        LayoutCase{"HeightAlignZero", 12, 100, 10, 1, 0, 300, 0, 0},
        LayoutCase{"WidthZero", 1, 0, 10, 16, 2, 0, 10, 0},
        LayoutCase{"NoLayout18", 18, 100, 10, 1, 1, kKept, kKept, 0},
        LayoutCase{"NoLayout999", 999, 100, 10, 1, 1, kKept, kKept, 0},
        LayoutCase{"NoLayout1003", 1003, 100, 10, 1, 1, kKept, kKept, 0},
        // Sizes that reach past 32 bits are refused rather than wrapped into small ones.
        LayoutCase{"LargestGreyFits", 0, 65535, 65537, 1, 1, 65535, 65537, 4294967295U},
        LayoutCase{"GreyOneByteTooMany", 0, 65536, 65536, 1, 1, kKept, kKept, 0},
        LayoutCase{"AlignedWidthPast32Bits", 0, 0xFFFFFFFFU, 1, 64, 1, kKept, kKept, 0},
        LayoutCase{"StridePast32Bits", 17, 0x40000000U, 1, 1, 1, kKept, kKept, 0},
        LayoutCase{"HalfOfTripleAbove32Bits", 1, 65536, 32768, 1, 1, 65536, 32768, 3221225472U},
        LayoutCase{"HalfSizePast32Bits", 1, 65536, 65536, 1, 1, kKept, kKept, 0}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

kort::Shape MakeShape(const std::vector<int64_t>& dims)
{
    kort::Shape shape;
    shape.SetDimNum(dims.size());
    for (size_t i = 0; i < dims.size(); ++i) {
        shape.SetDim(i, dims[i]);
    }
    return shape;
}

// `after` is the format expected once the call returns, which on a refusal is still ND. An empty
// `reports` demands that a success reports nothing.
struct InferCase {
    const char* name;
    ko::Format format;
    std::vector<int64_t> dims;
    bool result;
    ko::Format after;
    std::vector<std::string> reports;
};

class InferFormatNd : public ::testing::TestWithParam<InferCase> {
protected:
    void SetUp() override { vixo_test::ClearRecorded(); }
};

TEST_P(InferFormatNd, SettlesOrRefuses)
{
    const InferCase& c = GetParam();
    ko::Format format = c.format;
    EXPECT_EQ(Vixo::InferDataFormatND(MakeShape(c.dims), format), c.result);
    EXPECT_EQ(format, c.after);
    EXPECT_EQ(vixo_test::ReportLines(), c.reports);
}

const char* kCannotInfer = "EN9999 Do not support to infer this FORMAT_ND";

// Formats other than ND pass through whatever their rank. For ND, a 1 or 3 in last place means
// NHWC and is tried first, so {1, 3, 8, 1} becomes NHWC although its second dimension would fit
// NCHW. Otherwise the channel is looked for in second place of four dimensions or first place of
// three. The leading 1 of {1, 4, 5, 6} is the batch and doesn't count as a channel. A wrong rank
// has its own report, which gives the number of dimensions.
INSTANTIATE_TEST_SUITE_P(
    Shapes, InferFormatNd,
    ::testing::Values(
        InferCase{"NhwcTwoDims", ko::FORMAT_NHWC, {4, 5}, true, ko::FORMAT_NHWC, {}},
        InferCase{"NhwcFiveDims", ko::FORMAT_NHWC, {1, 2, 3, 4, 5}, true, ko::FORMAT_NHWC, {}},
        InferCase{"Yuv", ko::FORMAT_YUV, {1}, true, ko::FORMAT_YUV, {}},
        InferCase{"HwcLast", ko::FORMAT_ND, {224, 224, 3}, true, ko::FORMAT_NHWC, {}},
        InferCase{"ChwFirst", ko::FORMAT_ND, {3, 224, 224}, true, ko::FORMAT_NCHW, {}},
        InferCase{"NchwSecond", ko::FORMAT_ND, {1, 3, 224, 224}, true, ko::FORMAT_NCHW, {}},
        InferCase{"NhwcLast", ko::FORMAT_ND, {1, 224, 224, 3}, true, ko::FORMAT_NHWC, {}},
        InferCase{"BothFitsTakesLast", ko::FORMAT_ND, {3, 3, 3}, true, ko::FORMAT_NHWC, {}},
        InferCase{"BothFitsFourDims", ko::FORMAT_ND, {1, 3, 8, 1}, true, ko::FORMAT_NHWC, {}},
        InferCase{"NoChannel", ko::FORMAT_ND, {1, 4, 5, 6}, false, ko::FORMAT_ND, {kCannotInfer}},
        InferCase{"MinusOneIsNoChannel", ko::FORMAT_ND, {-1, 4, -1}, false, ko::FORMAT_ND, {kCannotInfer}},
        InferCase{"TwoDims", ko::FORMAT_ND, {224, 224}, false, ko::FORMAT_ND,
                  {"EN0001 value=2 param=dimNum reason=dims size[2] should be 3 or 4"}},
        InferCase{"FiveDims", ko::FORMAT_ND, {1, 1, 3, 4, 3}, false, ko::FORMAT_ND,
                  {"EN0001 value=5 param=dimNum reason=dims size[5] should be 3 or 4"}}),
    [](const ::testing::TestParamInfo<InferCase>& info) { return std::string(info.param.name); });

TEST(InferFormatNdRecords, RefusalRecordCarriesTheReason)
{
    vixo_test::ClearRecorded();
    ko::Format format = ko::FORMAT_ND;
    EXPECT_FALSE(Vixo::InferDataFormatND(MakeShape({7, 7}), format));
    // The table above compares report lines; this one looks at the error log, where the same
    // reason must follow the error code exactly once.
    EXPECT_EQ(vixo_test::LogsEndingWith("Error 0xa0078003: value [2] for [dimNum] is invalid. dims size[2] should be 3 or 4",
                                        DLOG_ERROR)
                  .size(),
              1U);
}

}  // namespace
