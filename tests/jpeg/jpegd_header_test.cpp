// Header parse: sizes, subsampling codes, Exif orientation, and libjpeg errors turned into -1.

#include <stdexcept>

#include <gtest/gtest.h>

#include "jpegd_test_support.h"
#include "velmarlog/log_control.h"

using jpegdtest::Bytes;
using jpegdtest::Logged;
using jpegdtest::RecordOver;
using jpegmaker::ExifOrientation;
using jpegmaker::JpegOptions;
using jpegmaker::MakeJpeg;
using jpegmaker::Sampling;

namespace {

constexpr uint32_t kUnset = 100;

// Runs the kernel's calling order (create, parse, orientation, format, destroy) on a record.
struct Parsed {
    int result;
    uint32_t width;
    uint32_t height;
    uint32_t orientation;
    uint32_t subsampling;
};

Parsed Parse(const Bytes& jpeg)
{
    VixoJpegdSoftDec dec = RecordOver(jpeg);
    dec.orientation_ = 1;
    dec.srcSubsampling_ = kUnset;
    EXPECT_EQ(dec.CreateJpegDecompress(), 0);
    Parsed p{dec.JpegdSoftParseHeader(), 0, 0, 0, 0};
    if (p.result == 0) {
        dec.JpegdSoftParseOrientation();
        dec.JpegdSoftParseFormat();
    }
    dec.DestroyJpegDecompress();
    p.width = dec.width_;
    p.height = dec.height_;
    p.orientation = dec.orientation_;
    p.subsampling = dec.srcSubsampling_;
    return p;
}

Bytes WithApp1(const Bytes& app1)
{
    JpegOptions opts;
    opts.markers.push_back({0xE1, app1});
    return MakeJpeg(opts);
}

class JpegdHeader : public ::testing::Test {
protected:
    void SetUp() override { velmarlog::ClearRecords(); }
};

TEST_F(JpegdHeader, SizesAndSubsamplingCodes)
{
    struct Case {
        Sampling sampling;
        int width;
        int height;
        bool progressive;
        uint32_t code;
    };
    const Case cases[] = {
        {Sampling::k444, 33, 17, false, 0}, {Sampling::k422, 31, 9, false, 1},  {Sampling::k420, 17, 33, true, 2},
        {Sampling::k440, 8, 15, false, 3},  {Sampling::kGrey, 5, 3, false, 4},  {Sampling::k411, 40, 8, false, 5},
        {Sampling::kCmyk, 9, 9, false, kUnset},
    };
    for (const Case& c : cases) {
        JpegOptions opts;
        opts.sampling = c.sampling;
        opts.width = c.width;
        opts.height = c.height;
        opts.progressive = c.progressive;
        const Parsed p = Parse(MakeJpeg(opts));
        SCOPED_TRACE(c.width);
        EXPECT_EQ(p.result, 0);
        EXPECT_EQ(p.width, static_cast<uint32_t>(c.width));
        EXPECT_EQ(p.height, static_cast<uint32_t>(c.height));
        EXPECT_EQ(p.subsampling, c.code);
        EXPECT_EQ(p.orientation, 1U);
    }
    jpegdtest::ExpectDecoderPrefixes();
}

TEST_F(JpegdHeader, UnreadableStreamsFailWithTheLibraryMessage)
{
    const Bytes good = MakeJpeg(JpegOptions{});
    Bytes badSof = good;
    // Patch the frame header's component count (byte 9 of the SOF0 segment) to 0.
    for (size_t i = 0; i + 9 < badSof.size(); ++i) {
        if (badSof[i] == 0xFF && badSof[i + 1] == 0xC0) {
            badSof[i + 9] = 0;
            break;
        }
    }
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"start marker only", {0xFF, 0xD8}},
        {"header cut short", Bytes(good.begin(), good.begin() + 40)},
        {"tables only", jpegmaker::MakeTablesOnly()},
        {"not a jpeg", Bytes(64, 0x5A)},
        {"no components", badSof},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        velmarlog::ClearRecords();
        const Parsed p = Parse(c.bytes);
        EXPECT_EQ(p.result, -1);
        EXPECT_TRUE(Logged(DLOG_WARN, "run libjpeg get error : "));
        EXPECT_TRUE(Logged(DLOG_WARN, "call libjpeg error, stream len:" + std::to_string(c.bytes.size()) + "."));
    }
    // A stream cut inside the entropy-coded data still has a complete header.
    EXPECT_EQ(Parse(Bytes(good.begin(), good.end() - good.size() / 4)).result, 0);
    // Library warnings during the read go to the log, not to stderr, and do not fail the parse.
    JpegOptions revision;
    revision.jfifMajor = 2;
    velmarlog::ClearRecords();
    EXPECT_EQ(Parse(MakeJpeg(revision)).result, 0);
    EXPECT_TRUE(Logged(DLOG_WARN, "libjpeg message: Warning: unknown JFIF revision number 2.01"));
}

TEST_F(JpegdHeader, LibraryErrorsOutsideTheReadAreContained)
{
    const Bytes jpeg = WithApp1(ExifOrientation(6));
    VixoJpegdSoftDec dec = RecordOver(jpeg);
    // No decompressor yet: refused without calling into the library.
    EXPECT_EQ(dec.JpegdSoftParseHeader(), -1);
    EXPECT_TRUE(Logged(DLOG_ERROR, "not created"));
    dec.DestroyJpegDecompress();

    ASSERT_EQ(dec.CreateJpegDecompress(), 0);
    ASSERT_EQ(dec.JpegdSoftParseHeader(), 0);
    // Saving markers after a read is a state error inside the library: caught, -1.
    velmarlog::ClearRecords();
    EXPECT_EQ(dec.JpegdSoftParseHeader(), -1);
    EXPECT_TRUE(Logged(DLOG_WARN, "run libjpeg get error"));
    dec.DestroyJpegDecompress();

    // After the destroy the saved markers and components are gone: refused, nothing read.
    velmarlog::ClearRecords();
    dec.srcSubsampling_ = kUnset;
    dec.orientation_ = 3;
    EXPECT_EQ(dec.JpegdSoftParseOrientation(), -1);
    EXPECT_EQ(dec.JpegdSoftParseFormat(), -1);
    EXPECT_EQ(dec.orientation_, 3U);
    EXPECT_EQ(dec.srcSubsampling_, kUnset);
    EXPECT_TRUE(Logged(DLOG_ERROR, "JpegdSoftParseFormat: the header parse failed"));

    // A decompressor destroyed after a good parse has nothing to read either.
    VixoJpegdSoftDec fresh = RecordOver(jpeg);
    ASSERT_EQ(fresh.CreateJpegDecompress(), 0);
    ASSERT_EQ(fresh.JpegdSoftParseHeader(), 0);
    fresh.DestroyJpegDecompress();
    EXPECT_EQ(fresh.JpegdSoftParseFormat(), -1);
    EXPECT_TRUE(Logged(DLOG_ERROR, "JpegdSoftParseFormat: no parsed header"));

    EXPECT_THROW(JpegdSoftDecErrorExit(nullptr), std::runtime_error);
    EXPECT_TRUE(Logged(DLOG_ERROR, "cinfo is nullptr"));
}

// A failed parse leaves libjpeg's freed component table and markers behind: every later parse of
// the same decompressor is refused with a record until a new one is created.
TEST_F(JpegdHeader, EveryParseAfterAFailedParseIsRefused)
{
    const Bytes good = WithApp1(ExifOrientation(6));
    size_t scan = 0;
    for (size_t i = 0; i + 1 < good.size(); ++i) {
        if (good[i] == 0xFF && good[i + 1] == 0xDA) {
            scan = i;
            break;
        }
    }
    ASSERT_GT(scan, 0U);
    const struct {
        const char* name;
        Bytes bytes;
        bool parseTwice;  // a good first parse, then the library's state error on the second
    } cases[] = {
        {"cut just before the scan header", Bytes(good.begin(), good.begin() + static_cast<long>(scan)), false},
        {"second parse of one decompressor", good, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VixoJpegdSoftDec dec = RecordOver(c.bytes);
        dec.srcSubsampling_ = kUnset;
        dec.orientation_ = 1;
        ASSERT_EQ(dec.CreateJpegDecompress(), 0);
        if (c.parseTwice) {
            ASSERT_EQ(dec.JpegdSoftParseHeader(), 0);
        }
        ASSERT_EQ(dec.JpegdSoftParseHeader(), -1);
        velmarlog::ClearRecords();
        EXPECT_EQ(dec.JpegdSoftParseFormat(), -1);
        EXPECT_EQ(dec.JpegdSoftParseOrientation(), -1);
        EXPECT_EQ(dec.JpegdSoftGetOrientation(), 0U);
        EXPECT_EQ(dec.JpegdSoftParseHeader(), -1);
        EXPECT_EQ(dec.srcSubsampling_, kUnset);
        EXPECT_EQ(dec.orientation_, 1U);
        for (const char* refused : {"JpegdSoftParseFormat: the header parse failed",
                                    "JpegdSoftParseOrientation: the header parse failed",
                                    "JpegdSoftGetOrientation: the header parse failed",
                                    "A previous header parse failed"}) {
            EXPECT_TRUE(Logged(DLOG_ERROR, refused)) << refused;
        }
        // The records name the writing source as the rest of the library does.
        const std::vector<velmarlog::Record> records = velmarlog::Records();
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records.front().text.rfind("[VixoJpegdSoftDecHeader:", 0), 0U) << records.front().text;
        jpegdtest::ExpectDecoderPrefixes();
        dec.DestroyJpegDecompress();

        // A new decompressor over whole bytes parses again.
        dec.inData_ = good.data();
        dec.inDataLen_ = static_cast<uint32_t>(good.size());
        ASSERT_EQ(dec.CreateJpegDecompress(), 0);
        EXPECT_EQ(dec.JpegdSoftParseHeader(), 0);
        EXPECT_EQ(dec.JpegdSoftParseOrientation(), 0);
        EXPECT_EQ(dec.JpegdSoftParseFormat(), 0);
        EXPECT_EQ(dec.orientation_, 6U);
        EXPECT_EQ(dec.srcSubsampling_, 2U);
        dec.DestroyJpegDecompress();
    }
}

TEST_F(JpegdHeader, ExifOrientationInBothByteOrders)
{
    for (bool bigEndian : {false, true}) {
        for (uint16_t value = 1; value <= 8; ++value) {
            SCOPED_TRACE(value);
            EXPECT_EQ(Parse(WithApp1(ExifOrientation(value, bigEndian))).orientation, value);
        }
    }
    // The orientation entry after another one, and an Exif block after a non-Exif APP1.
    EXPECT_EQ(Parse(WithApp1(jpegmaker::ExifBlock(true, {{0x010F, 2, 4, 0}, {0x0112, 3, 1, 7}}))).orientation, 7U);
    JpegOptions opts;
    opts.markers = {{0xE1, Bytes{'h', 't', 't', 'p', 0, 0, 1, 2}}, {0xE1, ExifOrientation(5)}};
    EXPECT_EQ(Parse(MakeJpeg(opts)).orientation, 5U);
}

TEST_F(JpegdHeader, MalformedExifGivesOrientationOne)
{
    const Bytes six = ExifOrientation(6);
    Bytes badId = six;
    badId[5] = 1;
    Bytes badMagic = six;
    badMagic[8] = 0x2B;
    Bytes farIfd = six;
    farIfd[10] = 0xF0;  // IFD offset beyond the data
    Bytes hugeIfd = six;
    hugeIfd[10] = hugeIfd[11] = hugeIfd[12] = hugeIfd[13] = 0xFF;
    Bytes manyEntries = six;
    manyEntries[14] = 0x40;  // more entries than the data holds
    const struct {
        const char* name;
        Bytes app1;
    } cases[] = {
        {"value 9", ExifOrientation(9)},
        {"value 0", ExifOrientation(0)},
        {"type LONG", ExifOrientation(6, false, 4)},
        {"count 2", ExifOrientation(6, true, 3, 2)},
        {"13 bytes", Bytes(six.begin(), six.begin() + 13)},
        {"identifier not zero-ended", badId},
        {"TIFF magic", badMagic},
        {"IFD beyond the data", farIfd},
        {"IFD offset overflows", hugeIfd},
        {"entries beyond the data", manyEntries},
        {"no entries", jpegmaker::ExifBlock(false, {})},
        {"no orientation tag", jpegmaker::ExifBlock(false, {{0x010F, 2, 4, 0}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        velmarlog::ClearRecords();
        const Parsed p = Parse(WithApp1(c.app1));
        EXPECT_EQ(p.result, 0);
        EXPECT_EQ(p.orientation, 1U);
        EXPECT_TRUE(Logged(DLOG_DEBUG, "can't get jpeg orientation value, make it 1"));
    }
}

}  // namespace
