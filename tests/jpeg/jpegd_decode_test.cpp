// CPU decode: pixels against a plain TurboJPEG decode of the same bytes, every layout into an
// output buffer of exactly the size it needs, and the refusals.

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include "OutputLayout.h"
#include "jpegd_test_support.h"
#include "velmarlog/log_control.h"

using jpegdtest::Bytes;
using jpegdtest::Logged;
using jpegdtest::RecordOver;
using jpegmaker::JpegOptions;
using jpegmaker::MakeJpeg;
using jpegmaker::Sampling;

namespace {

// Fills the expected and the actual buffers before a decode. Stride gaps then match only if the
// decoder leaves them alone, and a refused decode can be shown to have written nothing.
constexpr uint8_t kUntouched = 0xEE;

// Gives the TurboJPEG constant for the plane size functions. Whatever is not listed, kGrey
// included, is treated as grey, which has a luma plane only.
int TjSamp(Sampling s)
{
    switch (s) {
        case Sampling::k444:
            return TJSAMP_444;
        case Sampling::k422:
            return TJSAMP_422;
        case Sampling::k420:
            return TJSAMP_420;
        case Sampling::k440:
            return TJSAMP_440;
        case Sampling::k411:
            return TJSAMP_411;
        default:
            return TJSAMP_GRAY;
    }
}

// Gives the code the decode record uses, which is not TurboJPEG's numbering: here 4:4:0 is 3 and
// grey is 4, while TJSAMP_GRAY is 3 and TJSAMP_440 is 4. The two must not be interchanged.
uint32_t Code(Sampling s)
{
    switch (s) {
        case Sampling::k444:
            return 0;
        case Sampling::k422:
            return 1;
        case Sampling::k420:
            return 2;
        case Sampling::k440:
            return 3;
        case Sampling::kGrey:
            return 4;
        default:
            return 5;
    }
}

// A record for decoding `jpeg` as the header parse and the plane sizes give it.
VixoJpegdSoftDec DecodeRecord(const Bytes& jpeg, const JpegOptions& opts, uint32_t format)
{
    VixoJpegdSoftDec dec = RecordOver(jpeg);
    dec.width_ = static_cast<uint32_t>(opts.width);
    dec.height_ = static_cast<uint32_t>(opts.height);
    dec.srcSubsampling_ = Code(opts.sampling);
    // The luma plane can be larger than the picture, because TurboJPEG rounds it up to the chroma
    // sampling. A 33 x 17 picture has a 34 x 18 plane in 4:2:0 but a 33 x 17 plane in 4:4:4.
    dec.planeWidth_ = static_cast<uint32_t>(tjPlaneWidth(0, opts.width, TjSamp(opts.sampling)));
    dec.planeHeight_ = static_cast<uint32_t>(tjPlaneHeight(0, opts.height, TjSamp(opts.sampling)));
    dec.outFormat_ = format;
    dec.orientation_ = 1;
    return dec;
}

// One stream and the layout wanted from it. padCol and padRow are not passed to the decoder: they
// state the extra column and row it is expected to add by itself from the format, precisionUp and
// orientation.
struct YuvCase {
    Sampling sampling;
    uint32_t format;
    int width;
    int height;
    uint32_t precisionUp;
    uint32_t orientation;
    size_t padCol;
    size_t padRow;
    bool progressive;
    int restartRows;
};

class JpegdDecode : public ::testing::Test {
protected:
    // The log records outlive a single test, so they are cleared to keep a message from an earlier
    // test from satisfying a check here.
    void SetUp() override { velmarlog::ClearRecords(); }
};

TEST_F(JpegdDecode, YuvLayoutsMatchTurboJpegPlanes)
{
    // Padding appears where precisionUp is 1 and a luma side is odd in a direction the output
    // format halves. 4:4:4 at 3 x 3 in format 1 grows to 4 x 4 with precisionUp 1 and stays 3 x 3
    // with 0. The 4:2:0 rows need none, since their planes are already rounded to even sizes.
    const YuvCase cases[] = {
        // sampling, format, w, h, precisionUp, orientation, padCol, padRow, progressive, restart
        {Sampling::k420, 1, 33, 17, 1, 1, 0, 0, false, 0},
        {Sampling::k420, 2, 32, 16, 0, 1, 0, 0, true, 0},
        {Sampling::k420, 0, 17, 9, 0, 1, 0, 0, false, 1},
        {Sampling::k420, 10000, 16, 16, 0, 1, 0, 0, false, 0},
        {Sampling::k422, 3, 31, 9, 0, 1, 0, 0, false, 2},
        {Sampling::k422, 4, 30, 9, 1, 6, 0, 1, false, 0},
        {Sampling::k422, 1, 30, 9, 1, 1, 0, 1, false, 0},
        {Sampling::k440, 5, 9, 30, 1, 8, 1, 0, true, 0},
        {Sampling::k440, 6, 9, 30, 1, 1, 0, 0, false, 0},
        {Sampling::k440, 2, 9, 31, 1, 1, 1, 0, false, 0},
        {Sampling::k444, 1, 3, 3, 1, 1, 1, 1, false, 0},
        {Sampling::k444, 1, 3, 3, 0, 1, 0, 0, false, 0},
        {Sampling::k444, 2, 20, 11, 1, 1, 0, 1, false, 0},
        {Sampling::k444, 7, 13, 7, 1, 1, 0, 0, true, 0},
        {Sampling::k444, 8, 13, 7, 0, 1, 0, 0, false, 1},
        {Sampling::kGrey, 0, 7, 5, 1, 1, 0, 0, false, 0},
    };
    for (const YuvCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "code " << Code(c.sampling) << " format " << c.format << " " << c.width
                                          << "x" << c.height << " up " << c.precisionUp);
        JpegOptions opts;
        opts.sampling = c.sampling;
        opts.width = c.width;
        opts.height = c.height;
        opts.progressive = c.progressive;
        opts.restartRows = c.restartRows;
        const Bytes jpeg = MakeJpeg(opts);
        int w = 0;
        int h = 0;
        int subsamp = 0;
        // The planes come back packed without gaps, Y then U then V, so the offsets below are
        // plain products of the plane sizes. The size and the subsampling are read from the
        // stream, not from the options.
        const Bytes planes = jpegdtest::TurboYuv(jpeg, w, h, subsamp);
        ASSERT_FALSE(planes.empty());
        const size_t pw = tjPlaneWidth(0, w, subsamp);
        const size_t ph = tjPlaneHeight(0, h, subsamp);
        // Grey has no chroma planes, so the sizes are set to 0 rather than asking TurboJPEG for a
        // plane that does not exist.
        const size_t cw = subsamp == TJSAMP_GRAY ? 0 : tjPlaneWidth(1, w, subsamp);
        const size_t ch = subsamp == TJSAMP_GRAY ? 0 : tjPlaneHeight(1, h, subsamp);
        const uint8_t* u = planes.data() + pw * ph;
        const uint8_t* v = u + cw * ch;

        // Strides wider and taller than needed, so pitches and plane offsets are exercised.
        const size_t stride = pw + c.padCol + 3;
        const size_t heightStride = ph + c.padRow + 1;
        const jpegmaker::ChromaRule rule = jpegmaker::ChromaRuleFor(Code(c.sampling), c.format, pw, ph, c.padCol, c.padRow);
        // Interleaved chroma may need more bytes in a row than luma does, so its pitch is a
        // multiple of the luma stride and not always equal to it.
        const size_t chromaPitch = rule.pitchFactor * stride;
        // The even formats in this list store V before U in each pair, and the odd ones store U
        // first.
        const bool vu = c.format == 2 || c.format == 4 || c.format == 6 || c.format == 8;
        Bytes expected(jpegmaker::OutputExtent(rule, Code(c.sampling), c.format, stride, heightStride), kUntouched);
        // Padding repeats the last real row and column. For a 3 x 3 plane padded to 4 x 4, index 3
        // is clamped to 2 in both directions. The bytes beyond the padding, up to the strides,
        // keep kUntouched.
        for (size_t r = 0; r < ph + c.padRow; ++r) {
            for (size_t x = 0; x < pw + c.padCol; ++x) {
                expected[r * stride + x] = planes[std::min(r, ph - 1) * pw + std::min(x, pw - 1)];
            }
        }
        // Chroma starts after the full height stride, not after the last luma row. For the first
        // case the strides are 34 + 3 = 37 and 18 + 1 = 19, so it starts at byte 703.
        uint8_t* uvOut = expected.data() + stride * heightStride;
        // ch - 1 and cw - 1 would wrap for grey, so this loop relies on the rule giving no chroma
        // rows for the grey case in the table.
        for (size_t r = 0; r < rule.rows; ++r) {
            for (size_t k = 0; k < rule.pairs; ++k) {
                // Chroma is reduced by picking samples, not by averaging them. With a step of 2
                // over three columns, pairs 0 and 1 take columns 0 and 2, and a position past the
                // end is clamped to the last column.
                const size_t at = std::min(r * rule.rowStep, ch - 1) * cw + std::min(k * rule.colStep, cw - 1);
                uvOut[r * chromaPitch + 2 * k] = vu ? v[at] : u[at];
                uvOut[r * chromaPitch + 2 * k + 1] = vu ? u[at] : v[at];
            }
        }

        Bytes out(expected.size(), kUntouched);
        VixoJpegdSoftDec dec = DecodeRecord(jpeg, opts, c.format);
        dec.outData_ = out.data();
        dec.outWidthStride_ = static_cast<uint32_t>(stride);
        dec.outHeightStride_ = static_cast<uint32_t>(heightStride);
        dec.precisionUp_ = c.precisionUp;
        dec.orientation_ = c.orientation;
        ASSERT_EQ(dec.JpegdSoftDecProcess(), 0);
        // Comparing whole buffers checks the gaps as well as the pixels, so a stray write between
        // rows or planes fails the case.
        EXPECT_EQ(out, expected);
    }
    jpegdtest::ExpectDecoderPrefixes();
}

TEST_F(JpegdDecode, GreyToYuv420FillsTheChromaPlaneWithGrey)
{
    JpegOptions opts;
    opts.sampling = Sampling::kGrey;
    opts.width = 5;
    opts.height = 3;
    const Bytes jpeg = MakeJpeg(opts);
    const size_t stride = 6;
    const size_t heightStride = 4;
    // The 5 x 3 picture is padded to 6 x 4, giving 24 luma bytes and 12 chroma bytes. The strides
    // equal the padded size, so there are no gaps and the two checks below cover the whole buffer.
    Bytes out(stride * heightStride * 3 / 2, kUntouched);
    VixoJpegdSoftDec dec = DecodeRecord(jpeg, opts, 2);
    dec.outData_ = out.data();
    dec.outWidthStride_ = stride;
    dec.outHeightStride_ = heightStride;
    dec.precisionUp_ = 1;
    ASSERT_EQ(dec.JpegdSoftDecProcess(), 0);
    int w = 0;
    int h = 0;
    int subsamp = 0;
    const Bytes planes = jpegdtest::TurboYuv(jpeg, w, h, subsamp);
    for (size_t r = 0; r < heightStride; ++r) {
        for (size_t x = 0; x < stride; ++x) {
            // Row 2 and column 4 are the last ones of the 5 x 3 source, so the added row and
            // column must repeat them.
            EXPECT_EQ(out[r * stride + x], planes[std::min<size_t>(r, 2) * 5 + std::min<size_t>(x, 4)]) << r << "," << x;
        }
    }
    // 128 is the neutral chroma value, which adds no colour. It has to be written by the decoder,
    // as the grey stream holds no chroma to copy.
    EXPECT_TRUE(std::all_of(out.begin() + stride * heightStride, out.end(), [](uint8_t b) { return b == 128; }));
}

TEST_F(JpegdDecode, RgbLayoutsMatchTurboJpeg)
{
    // 4:1:1 is included because the RGB formats accept it, while the YUV formats 0 and 1 refuse it
    // in the last test.
    for (Sampling s : {Sampling::k444, Sampling::k422, Sampling::k420, Sampling::k440, Sampling::k411, Sampling::kGrey}) {
        for (uint32_t format : {12U, 69U}) {
            SCOPED_TRACE(::testing::Message() << "code " << Code(s) << " format " << format);
            JpegOptions opts;
            opts.sampling = s;
            opts.width = 35;
            opts.height = 13;
            opts.restartRows = s == Sampling::k411 ? 1 : 0;
            const Bytes jpeg = MakeJpeg(opts);
            int w = 0;
            int h = 0;
            const Bytes rgb = jpegdtest::TurboRgb(jpeg, w, h);
            ASSERT_FALSE(rgb.empty());
            // The stride is counted in pixels. With a width of 35 it leaves five unused pixels per
            // row: 15 bytes in the packed format and 5 bytes in each plane row of the planar one.
            const size_t stride = 40;
            Bytes expected(3 * stride * h, kUntouched);
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    for (int c = 0; c < 3; ++c) {
                        const uint8_t value = rgb[(static_cast<size_t>(y) * w + x) * 3 + c];
                        // Format 12 is packed and 69 is planar. For x = 1, y = 2 and channel 1,
                        // the packed index is 240 + 3 + 1 = 244, and the planar index is 520 + 80
                        // + 1 = 601.
                        if (format == 12) {
                            expected[3 * stride * y + 3 * x + c] = value;
                        } else {
                            expected[stride * h * c + stride * y + x] = value;
                        }
                    }
                }
            }
            Bytes out(expected.size(), kUntouched);
            VixoJpegdSoftDec dec = DecodeRecord(jpeg, opts, format);
            dec.outData_ = out.data();
            dec.outWidthStride_ = stride;
            dec.outHeightStride_ = 1;  // not used by the RGB layouts
            ASSERT_EQ(dec.JpegdSoftDecProcess(), 0);
            EXPECT_EQ(out, expected);
        }
    }
}

TEST_F(JpegdDecode, TruncatedStreamDecodesLikeTheLibraryFillsIt)
{
    JpegOptions opts;
    opts.width = 64;
    opts.height = 48;
    const Bytes full = MakeJpeg(opts);
    // The cut must leave the headers whole and fall inside the picture data. The library then ends
    // the stream itself and fills in the rest with a warning, which the decoder has to accept as
    // success.
    const Bytes cut(full.begin(), full.begin() + full.size() * 2 / 3);
    int w = 0;
    int h = 0;
    const Bytes rgb = jpegdtest::TurboRgb(cut, w, h);
    ASSERT_FALSE(rgb.empty());
    Bytes out(rgb.size(), kUntouched);
    VixoJpegdSoftDec dec = DecodeRecord(cut, opts, 12);
    dec.outData_ = out.data();
    // The stride equals the width, so the output has no gaps and can be compared directly with the
    // library's packed pixels.
    dec.outWidthStride_ = 64;
    EXPECT_EQ(dec.JpegdSoftDecProcess(), 0);
    EXPECT_EQ(out, rgb);
}

// Unlike a premature end, these warnings must turn into -1. They are raised at two points, in the
// header read and after the picture is decoded, so the second case shows that a late warning still
// leaves the caller's buffer unwritten.
TEST_F(JpegdDecode, OtherWarningsFailTheDecode)
{
    JpegOptions revision;
    revision.jfifMajor = 2;  // "unknown JFIF revision", raised while the header is read
    // The stream ends with the two-byte marker FF D9, which is why the insertion point is two
    // bytes before the end.
    Bytes extraneous = MakeJpeg(JpegOptions{});
    // Bytes between the entropy-coded data and the end marker, found after the picture is decoded.
    extraneous.insert(extraneous.end() - 2, 32, 0x00);
    const struct {
        const char* name;
        Bytes jpeg;
        const char* error;
    } cases[] = {
        {"unknown JFIF revision", MakeJpeg(revision), "unknown JFIF revision number 2"},
        {"extraneous bytes", extraneous, "Decompress jpeg failed: Corrupt JPEG data: 26 extraneous bytes before marker 0xd9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        velmarlog::ClearRecords();
        Bytes out(3 * 16 * 16, kUntouched);
        VixoJpegdSoftDec dec = DecodeRecord(c.jpeg, JpegOptions{}, 12);
        dec.outData_ = out.data();
        dec.outWidthStride_ = 16;
        EXPECT_EQ(dec.JpegdSoftDecProcess(), -1);
        EXPECT_TRUE(Logged(DLOG_ERROR, c.error));
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == kUntouched; }));
    }
}

// Each case starts from a record set up in the same way and changes one condition, by the patch or
// by the choice of stream and format. The error text is checked as well as the result, so a
// refusal for another reason does not pass.
TEST_F(JpegdDecode, RefusesRecordsThatDoNotFitTheStream)
{
    JpegOptions opts420;
    opts420.width = 33;
    opts420.height = 17;
    const Bytes jpeg420 = MakeJpeg(opts420);
    // The other option sets are copies of the first, so all of them keep the 33 x 17 size and
    // differ in sampling only. Both sides are odd, which makes picture, plane and padded sizes
    // differ.
    JpegOptions optsGrey = opts420;
    optsGrey.sampling = Sampling::kGrey;
    const Bytes jpegGrey = MakeJpeg(optsGrey);
    JpegOptions opts444 = opts420;
    opts444.sampling = Sampling::k444;
    const Bytes jpeg444 = MakeJpeg(opts444);
    JpegOptions opts411 = opts420;
    opts411.sampling = Sampling::k411;
    const Bytes jpeg411 = MakeJpeg(opts411);
    const Bytes tablesOnly = jpegmaker::MakeTablesOnly();
    const Bytes empty;

    Bytes out(1 << 16, kUntouched);
    struct Case {
        const char* name;
        const Bytes* jpeg;
        const JpegOptions* opts;
        uint32_t format;
        // A plain function pointer, so the lambdas in the table can't capture anything. Null means
        // the record is used without changes.
        void (*patch)(VixoJpegdSoftDec&);
        const char* error;
    };
    // The 4:2:0 plane is 34 x 18, so a width stride of 33 or a height stride of 17 covers the
    // picture but is still one short of the plane.
    const Case cases[] = {
        {"width differs", &jpeg420, &opts420, 1, [](VixoJpegdSoftDec& d) { d.width_ += 1; }, "should be equal to width"},
        {"subsampling code differs", &jpeg420, &opts420, 1, [](VixoJpegdSoftDec& d) { d.srcSubsampling_ = 0; },
         "does not match the stream's subsampling"},
        {"plane width differs", &jpeg420, &opts420, 1, [](VixoJpegdSoftDec& d) { d.planeWidth_ += 2; }, "Plane size"},
        {"plane height differs", &jpeg420, &opts420, 1, [](VixoJpegdSoftDec& d) { d.planeHeight_ = 2; }, "Plane size"},
        {"stride below the plane", &jpeg420, &opts420, 1, [](VixoJpegdSoftDec& d) { d.outWidthStride_ = 33; },
         "Output strides"},
        {"height stride below the plane", &jpeg420, &opts420, 1,
         [](VixoJpegdSoftDec& d) { d.outHeightStride_ = 17; }, "Output strides"},
        {"padded column without room", &jpeg444, &opts444, 1,
         [](VixoJpegdSoftDec& d) {
             // The 4:4:4 plane is 33 wide and would fit a stride of 33. With precisionUp 1 it is
             // padded to 34, so the check has to use the padded width.
             d.precisionUp_ = 1;
             d.outWidthStride_ = 33;
         }, "Output strides"},
        {"output beyond 32 bits", &jpeg420, &opts420, 1, [](VixoJpegdSoftDec& d) { d.outWidthStride_ = 0x40000000; },
         "exceeds a 32-bit buffer size"},
        {"plane size that wraps in 64 bits", &jpegGrey, &optsGrey, 1,
         [](VixoJpegdSoftDec& d) {
             // Luma plus half as much chroma is 4294967295 x 4294967298 bytes, or 2^64 + 2^32 - 2.
             // In 64 bits that wraps to 4294967294, which would pass a 32-bit limit, so the size
             // has to be bounded before the sum can wrap.
             d.outWidthStride_ = 4294967295U;
             d.outHeightStride_ = 2863311532U;
         },
         "exceeds a 32-bit buffer size"},
        {"rgb stride below the width", &jpeg420, &opts420, 12, [](VixoJpegdSoftDec& d) { d.outWidthStride_ = 32; },
         "smaller than the width"},
        {"no output buffer", &jpeg420, &opts420, 1, [](VixoJpegdSoftDec& d) { d.outData_ = nullptr; },
         "Output buffer is null"},
        {"4:1:1 to YUV", &jpeg411, &opts411, 1, nullptr, "can not be post-processed into format 1"},
        {"4:1:1 with format 0", &jpeg411, &opts411, 0, nullptr, "can not be post-processed into format 0"},
        {"grey to 4:2:2", &jpegGrey, &optsGrey, 3, nullptr, "can not be post-processed into format 3"},
        {"grey to 4:4:4", &jpegGrey, &optsGrey, 8, nullptr, "can not be post-processed into format 8"},
        {"4:4:4 to 4:2:2", &jpeg444, &opts444, 4, nullptr, "can not be post-processed into format 4"},
        {"4:4:4 to 4:4:0", &jpeg444, &opts444, 5, nullptr, "can not be post-processed into format 5"},
        {"tables only", &tablesOnly, &opts420, 1, nullptr, "gives no picture size"},
        {"empty stream", &empty, &opts420, 12, nullptr, "Decompress header failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        velmarlog::ClearRecords();
        VixoJpegdSoftDec dec = DecodeRecord(*c.jpeg, *c.opts, c.format);
        dec.outData_ = out.data();
        // Strides of 40 and 20 leave room for the 34 x 18 plane, so a case that does not change
        // them is not refused for its strides.
        dec.outWidthStride_ = 40;
        dec.outHeightStride_ = 20;
        if (c.patch != nullptr) {
            // The patch comes last because several cases replace the buffer pointer or the strides
            // set just above.
            c.patch(dec);
        }
        EXPECT_EQ(dec.JpegdSoftDecProcess(), -1);
        EXPECT_TRUE(Logged(DLOG_ERROR, c.error));
        // The buffer is shared and never refilled, so a write in one case would also show up as a
        // failure in the cases after it.
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == kUntouched; }));
    }
}

}  // namespace
