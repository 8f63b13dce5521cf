// Huffman tables of the first scan, counted by the hand-written marker walk.

#include <gtest/gtest.h>

#include "jpegd_test_support.h"
#include "velmarlog/log_control.h"

using jpegdtest::Bytes;
using jpegdtest::Logged;
using jpegdtest::RecordOver;
using jpegmaker::JpegOptions;
using jpegmaker::MakeJpeg;
using jpegmaker::Sampling;

namespace {

constexpr uint32_t kUnset = 77;

uint32_t Count(const Bytes& bytes)
{
    VixoJpegdSoftDec dec = RecordOver(bytes);
    dec.huffmanTableCnt_ = kUnset;
    dec.JpegdSoftParseHuffmanCnt();
    return dec.huffmanTableCnt_;
}

size_t FindSos(const Bytes& jpeg)
{
    for (size_t i = 0; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) {
            return i + 1;
        }
    }
    return 0;
}

class JpegdHuffman : public ::testing::Test {
protected:
    void SetUp() override { velmarlog::ClearRecords(); }
};

TEST_F(JpegdHuffman, CountsDistinctTablesOfTheFirstScan)
{
    JpegOptions colour;
    colour.markers.push_back({0xE1, jpegmaker::ExifOrientation(3)});
    // Luma uses DC and AC table 0, both chroma components table 1.
    EXPECT_EQ(Count(MakeJpeg(colour)), 4U);
    EXPECT_TRUE(Logged(DLOG_INFO, "Component:2 using dc huffman:1 ac huffman:1"));
    // The first progressive scan is the DC scan of all three components: AC ids read as 0.
    JpegOptions progressive;
    progressive.progressive = true;
    EXPECT_EQ(Count(MakeJpeg(progressive)), 3U);
    // One component in the scan leaves the count alone.
    JpegOptions grey;
    grey.sampling = Sampling::kGrey;
    EXPECT_EQ(Count(MakeJpeg(grey)), kUnset);
}

TEST_F(JpegdHuffman, MalformedScanHeadersLeaveTheCount)
{
    const Bytes good = MakeJpeg(JpegOptions{});
    const size_t sos = FindSos(good);
    ASSERT_GT(sos, 0U);
    Bytes shortLength = good;
    shortLength[sos + 2] = 11;  // three components need 12
    Bytes fiveComponents = good;
    fiveComponents[sos + 3] = 5;
    const struct {
        const char* name;
        Bytes bytes;
        const char* warning;
    } cases[] = {
        {"length 11 for three components", shortLength, "componentNum:3 invalid or sos length:11 invalid"},
        {"five components", fiveComponents, "componentNum:5 invalid"},
        {"cut after the scan marker", Bytes(good.begin(), good.begin() + sos + 2), "too close to the stream end"},
        {"cut inside the scan header", Bytes(good.begin(), good.begin() + sos + 8), "out of memory[0, "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        velmarlog::ClearRecords();
        EXPECT_EQ(Count(c.bytes), kUnset);
        EXPECT_TRUE(Logged(DLOG_WARN, c.warning));
    }
}

TEST_F(JpegdHuffman, WalkStaysInsideEveryPrefixOfAStream)
{
    const Bytes good = MakeJpeg(JpegOptions{});
    const size_t sos = FindSos(good);
    for (size_t len = 0; len <= sos + 16; ++len) {
        const Bytes prefix(good.begin(), good.begin() + len);
        const uint32_t count = Count(prefix);
        EXPECT_TRUE(count == kUnset || count == 4U) << len;
    }
    EXPECT_EQ(Count(Bytes{0xFF, 0xD8, 0xFF, 0xFF, 0xFF}), kUnset);
    // A segment whose length runs past the end.
    EXPECT_EQ(Count(Bytes{0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xF0, 0x00}), kUnset);
    EXPECT_EQ(Count(Bytes{0xFF, 0xD9, 0xFF, 0xDA, 0x00, 0x0C, 0x03}), kUnset);
}

}  // namespace
