// Rotation and mirroring against a reference that works in pixel coordinates.

#include <algorithm>
#include <random>

#include <gtest/gtest.h>

#include "jpegd_test_support.h"
#include "velmarlog/log_control.h"

using jpegdtest::Bytes;
using jpegdtest::Logged;

namespace {

// Random() keeps its bytes below 200, so this value (238) never occurs in a random picture and
// marks bytes that nobody wrote.
constexpr uint8_t kUntouched = 0xEE;

// A picture in one of the rotation layouts, without strides.
struct Picture {
    // Selects the chroma shape: 0 has luma only, 1 and 2 halve both directions, 3 and 4 halve the
    // width, 5 and 6 halve the height, and 7 and 8 keep full size.
    uint32_t format;
    size_t w;
    size_t h;
    Bytes y;   // h rows of w
    Bytes uv;  // ChromaRows() rows of Pairs() pairs

    size_t ChromaRows() const { return format == 0 ? 0 : (format <= 2 || format == 5 || format == 6) ? h / 2 : h; }
    size_t Pairs() const { return format == 0 ? 0 : format <= 4 ? w / 2 : w; }
    size_t ChromaRowOf(size_t py) const { return (format <= 2 || format == 5 || format == 6) ? py / 2 : py; }
    size_t PairOf(size_t px) const { return format <= 4 ? px / 2 : px; }
    // By pointer arithmetic: a picture one pixel wide has chroma rows of no pairs.
    uint8_t* Pair(size_t r, size_t p) { return uv.data() + (r * Pairs() + p) * 2; }
    const uint8_t* Pair(size_t r, size_t p) const { return uv.data() + (r * Pairs() + p) * 2; }
};

// The chroma size depends on format, w and h, so those are set first and the plane is sized from
// the finished shape.
Picture Blank(uint32_t format, size_t w, size_t h)
{
    Picture p{format, w, h, Bytes(w * h), {}};
    p.uv.resize(p.ChromaRows() * p.Pairs() * 2);
    return p;
}

// The fixed seed makes a failing case repeatable.
Picture Random(uint32_t format, size_t w, size_t h, uint32_t seed)
{
    Picture p = Blank(format, w, h);
    std::mt19937 gen(seed);
    for (uint8_t& b : p.y) {
        b = static_cast<uint8_t>(gen() % 200);
    }
    for (uint8_t& b : p.uv) {
        b = static_cast<uint8_t>(gen() % 200);
    }
    return p;
}

// Source pixel of destination pixel (y, x) for a clockwise turn.
void SourcePixel(int degrees, const Picture& src, size_t y, size_t x, size_t& sy, size_t& sx)
{
    // In a 4x2 picture turned by 90 degrees, destination (0, 0) reads row 2 - 1 - 0 = 1, column 0,
    // which is the bottom left pixel.
    if (degrees == 90) {
        sy = src.h - 1 - x;
        sx = y;
    } else if (degrees == 180) {
        sy = src.h - 1 - y;
        sx = src.w - 1 - x;
    } else {
        sy = x;
        sx = src.w - 1 - y;
    }
}

// The destination pixel a chroma pair stands for: 4:2:2 and 4:4:0 keep their layout after a quarter
// turn, so a pair covers two pixels that came from different source pairs; the decoder takes them
// alternately.
void PairPixel(const Picture& dst, int degrees, size_t r, size_t p, size_t& y, size_t& x)
{
    switch (dst.format) {
        case 1:
        case 2:
            y = 2 * r;
            x = 2 * p;
            return;
        case 3:
        case 4:
            y = r;
            // The odd rows step one pixel right so that the turn reaches the other source row. For
            // a 6x4 source turned by 90, pairs (0, 0) and (1, 0) read source rows 3 and 2, both
            // from pair 0. In a half turn both pixels fall in the same source pair, so the step
            // changes nothing.
            x = 2 * p + r % 2;
            return;
        case 5:
        case 6:
            // The alternation runs along the row here, and its phase depends on the direction. For
            // a 6x4 source, the first two pairs of row 0 read pairs 1 and 0 of chroma row 1 at 90
            // degrees, and pairs 5 and 4 of chroma row 0 at 270.
            y = degrees == 90 ? 2 * r + 1 - p % 2 : degrees == 270 ? 2 * r + p % 2 : 2 * r;
            x = p;
            return;
        default:
            y = r;
            x = p;
            return;
    }
}

Picture Turn(const Picture& src, int degrees)
{
    const bool quarter = degrees != 180;
    // A quarter turn swaps width and height while the format stays, so the turned shape must also
    // be even wherever that format halves chroma.
    Picture dst = Blank(src.format, quarter ? src.h : src.w, quarter ? src.w : src.h);
    size_t sy = 0;
    size_t sx = 0;
    for (size_t y = 0; y < dst.h; ++y) {
        for (size_t x = 0; x < dst.w; ++x) {
            SourcePixel(degrees, src, y, x, sy, sx);
            dst.y[y * dst.w + x] = src.y[sy * src.w + sx];
        }
    }
    for (size_t r = 0; r < dst.ChromaRows(); ++r) {
        for (size_t p = 0; p < dst.Pairs(); ++p) {
            size_t y = 0;
            size_t x = 0;
            // Chroma goes through pixel coordinates: destination pair to destination pixel, back
            // to the source pixel, then to the source pair that covers it. This keeps luma and
            // chroma on one geometry.
            PairPixel(dst, degrees, r, p, y, x);
            SourcePixel(degrees, src, y, x, sy, sx);
            std::copy_n(src.Pair(src.ChromaRowOf(sy), src.PairOf(sx)), 2, dst.Pair(r, p));
        }
    }
    return dst;
}

// Flips left to right. Chroma moves as whole pairs, so the two bytes of a pair keep their order.
Picture Mirror(const Picture& src)
{
    Picture dst = src;
    for (size_t y = 0; y < src.h; ++y) {
        for (size_t x = 0; x < src.w; ++x) {
            dst.y[y * src.w + x] = src.y[y * src.w + src.w - 1 - x];
        }
    }
    for (size_t r = 0; r < src.ChromaRows(); ++r) {
        for (size_t p = 0; p < src.Pairs(); ++p) {
            std::copy_n(src.Pair(r, src.Pairs() - 1 - p), 2, dst.Pair(r, p));
        }
    }
    return dst;
}

// Each orientation is a clockwise turn followed by an optional mirror. Orientation 4 therefore
// flips top to bottom, and 5 swaps rows and columns: destination (y, x) reads source (x, y). The
// order matters for 5 and 7, because mirroring before a quarter turn would flip the other axis.
Picture Reference(const Picture& src, uint32_t orientation)
{
    switch (orientation) {
        case 2:
            return Mirror(src);
        case 3:
            return Turn(src, 180);
        case 4:
            return Mirror(Turn(src, 180));
        case 5:
            return Mirror(Turn(src, 90));
        case 6:
            return Turn(src, 90);
        case 7:
            return Mirror(Turn(src, 270));
        case 8:
            return Turn(src, 270);
        default:
            return src;
    }
}

size_t ChromaPitch(const Picture& p, size_t stride)
{
    // From format 5 on, a chroma row has a pair for each pixel, which is 2 * w bytes and needs
    // twice the luma stride. Below that, w / 2 pairs fit in one stride.
    return p.format >= 5 ? 2 * stride : stride;
}

size_t Extent(const Picture& p, size_t stride, size_t heightStride)
{
    const size_t rows = p.ChromaRows();
    // The last chroma row counts only its own bytes, not a full pitch. Format 1 at 6x4 with
    // strides 9 and 6 needs 54 + 1 * 9 + 6 = 69 bytes.
    return stride * heightStride + (rows == 0 ? 0 : (rows - 1) * ChromaPitch(p, stride) + 2 * p.Pairs());
}

// Writes the picture into a buffer with the given strides; other bytes keep their value.
void Place(const Picture& p, size_t stride, size_t heightStride, Bytes& buffer)
{
    for (size_t y = 0; y < p.h; ++y) {
        std::copy_n(&p.y[y * p.w], p.w, &buffer[y * stride]);
    }
    // Chroma starts after heightStride luma rows, not after p.h, so the padding rows between the
    // planes are skipped.
    uint8_t* uv = buffer.data() + stride * heightStride;
    for (size_t r = 0; r < p.ChromaRows(); ++r) {
        std::copy_n(p.Pair(r, 0), 2 * p.Pairs(), uv + r * ChromaPitch(p, stride));
    }
}

// Tells whether the chroma grid covers the picture exactly. The rotation is expected to refuse
// shapes where it does not.
bool EvenWhereSubsampled(uint32_t format, size_t w, size_t h)
{
    if (format == 1 || format == 2) {
        return w % 2 == 0 && h % 2 == 0;
    }
    if (format == 3 || format == 4) {
        return w % 2 == 0;
    }
    if (format == 5 || format == 6) {
        return h % 2 == 0;
    }
    return true;
}

// A rotation set up with exact-size buffers: strides wider than the pictures, buffers no larger
// than the layout needs.
struct Rotation {
    Picture src;
    size_t ss;
    size_t shs;
    size_t ds;
    size_t dhs;
    Bytes in;
    Bytes out;
    // Holds raw pointers into in and out. Neither buffer may be reallocated after construction,
    // and a copied Rotation would still point at the buffers of the first one.
    VixoJpegdSoftDec dec;

    Rotation(const Picture& source, uint32_t orientation) : src(source)
    {
        // Source and destination get different padding, so mixing up their strides shifts the
        // result. At 6x4 without a quarter turn the strides are 9 and 6 against 8 and 5.
        ss = src.w + 3;
        shs = src.h + 2;
        const bool quarter = orientation >= 5;
        const size_t dw = quarter ? src.h : src.w;
        const size_t dh = quarter ? src.w : src.h;
        ds = dw + 2;
        dhs = dh + 1;
        in.assign(Extent(src, ss, shs), kUntouched);
        Place(src, ss, shs, in);
        const Picture destShape = Blank(src.format, dw, dh);
        // Only quarter turns use the destination strides. The other orientations work in the
        // source layout and need exactly as many bytes as the source buffer.
        out.assign(quarter ? Extent(destShape, ds, dhs) : in.size(), kUntouched);
        // This replaces the whole record with a zeroed one, so the fields below have to be set
        // after it.
        dec = jpegdtest::RecordOver(in);
        dec.width_ = static_cast<uint32_t>(src.w);
        dec.height_ = static_cast<uint32_t>(src.h);
        dec.srcWidthStride_ = static_cast<uint32_t>(ss);
        dec.srcHeightStride_ = static_cast<uint32_t>(shs);
        dec.rotData_ = out.data();
        dec.rotDataSize_ = static_cast<uint32_t>(out.size());
        dec.rotWidth_ = static_cast<uint32_t>(dw);
        dec.rotHeight_ = static_cast<uint32_t>(dh);
        dec.rotWidthStride_ = static_cast<uint32_t>(ds);
        dec.rotHeightStride_ = static_cast<uint32_t>(dhs);
        dec.rotFormat_ = src.format;
        dec.orientation_ = orientation;
    }

    Bytes Expected() const
    {
        const uint32_t o = dec.orientation_;
        // Orientation 1 succeeds without writing anything, so the output keeps its fill.
        if (o == 1) {
            return Bytes(out.size(), kUntouched);
        }
        // Orientation 2 copies the source whole; 3 and 4 write in the source's strides.
        Bytes expected = o == 2 ? in : Bytes(out.size(), kUntouched);
        const Picture ref = Reference(src, o);
        if (o >= 5) {
            Place(ref, ds, dhs, expected);
        } else {
            Place(ref, ss, shs, expected);
        }
        return expected;
    }
};

class JpegdRotate : public ::testing::Test {
protected:
    void SetUp() override { velmarlog::ClearRecords(); }
};

TEST_F(JpegdRotate, EveryLayoutAndOrientationMatchesTheReference)
{
    const struct {
        size_t w;
        size_t h;
    } sizes[] = {
        {6, 4}, {4, 6}, {5, 3}, {6, 3}, {5, 4}, {1, 9}, {9, 1},
        // These span tiles; the last two end in tiles whose rows take whole words, then single bytes.
        {134, 70}, {68, 132}, {78, 86}, {77, 21},
    };
    for (uint32_t format = 0; format <= 8; ++format) {
        for (const auto& size : sizes) {
            for (uint32_t orientation = 1; orientation <= 8; ++orientation) {
                SCOPED_TRACE(::testing::Message() << "format " << format << " " << size.w << "x" << size.h
                                                  << " orientation " << orientation);
                Rotation rot(Random(format, size.w, size.h, format * 100 + orientation), orientation);
                const bool fits = EvenWhereSubsampled(format, size.w, size.h) &&
                                  (orientation < 5 || EvenWhereSubsampled(format, size.h, size.w));
                if (!fits && orientation != 1) {
                    EXPECT_EQ(rot.dec.JpegdSoftRotateProcess(), -1);
                    EXPECT_EQ(rot.out, Bytes(rot.out.size(), kUntouched));
                    continue;
                }
                ASSERT_EQ(rot.dec.JpegdSoftRotateProcess(), 0);
                EXPECT_EQ(rot.out, rot.Expected());
            }
        }
    }
    jpegdtest::ExpectDecoderPrefixes();
}

TEST_F(JpegdRotate, SmallYuv420Picture)
{
    // Y rows [a b c d] [e f g h], one chroma row with pairs P0 = (1, 2), P1 = (3, 4).
    Picture src = Blank(1, 4, 2);
    src.y = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    src.uv = {1, 2, 3, 4};
    const struct {
        uint32_t orientation;
        Bytes y;
        Bytes uv;
    } cases[] = {
        {6, {'e', 'a', 'f', 'b', 'g', 'c', 'h', 'd'}, {1, 2, 3, 4}},
        {8, {'d', 'h', 'c', 'g', 'b', 'f', 'a', 'e'}, {3, 4, 1, 2}},
        {3, {'h', 'g', 'f', 'e', 'd', 'c', 'b', 'a'}, {3, 4, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        Rotation rot(src, c.orientation);
        ASSERT_EQ(rot.dec.JpegdSoftRotateProcess(), 0);
        // The hand-written values check the reference itself, and the decoder is then compared
        // with that reference. An error shared by Reference() and the decoder would show up here.
        const Picture ref = Reference(src, c.orientation);
        EXPECT_EQ(ref.y, c.y);
        EXPECT_EQ(ref.uv, c.uv);
        EXPECT_EQ(rot.out, rot.Expected());
    }
}

// Orientations 2 and 4 mirror where the copy and the half turn wrote, in the source's geometry;
// the rotation output's size and strides are not theirs to need.
TEST_F(JpegdRotate, SourceGeometryMirrorsNeedNoOutputGeometry)
{
    // One format for each chroma shape. At 8x6 all of them are even where they need to be.
    for (uint32_t format : {0U, 1U, 4U, 6U, 7U}) {
        for (uint32_t orientation : {2U, 4U}) {
            SCOPED_TRACE(::testing::Message() << "format " << format << " orientation " << orientation);
            Rotation rot(Random(format, 8, 6, format + orientation), orientation);
            // Expected() reads the strides kept in Rotation, not those in the record, so clearing
            // these fields leaves the expected picture intact.
            rot.dec.rotWidth_ = 0;
            rot.dec.rotHeight_ = 0;
            rot.dec.rotWidthStride_ = 0;
            rot.dec.rotHeightStride_ = 0;
            ASSERT_EQ(rot.dec.JpegdSoftRotateProcess(), 0);
            EXPECT_EQ(rot.out, rot.Expected());
        }
    }
}

// The exported mirror takes no geometry: it follows orientation_, as the rotation does.
TEST_F(JpegdRotate, MirrorAloneFollowsTheOrientation)
{
    // Assigning to these pointer types fixes the exported signatures at compile time, including
    // const and the three uint32_t parameters of MirrorUV.
    void (VixoJpegdSoftDec::*mirrorYuv)() const = &VixoJpegdSoftDec::MirrorYuv;
    void (VixoJpegdSoftDec::*mirrorY)() const = &VixoJpegdSoftDec::MirrorY;
    void (VixoJpegdSoftDec::*mirrorUv)(uint32_t, uint32_t, uint32_t) const = &VixoJpegdSoftDec::MirrorUV;
    (void)mirrorY;
    (void)mirrorUv;
    for (uint32_t orientation : {2U, 5U}) {
        SCOPED_TRACE(orientation);
        const Picture src = Random(3, 6, 4, orientation);
        Rotation rot(src, orientation);
        // The picture already sits where the mirror works: in the source strides for 2, in the
        // output's for 5 (an output of the source's shape stands in for the turned one).
        rot.dec.rotWidth_ = static_cast<uint32_t>(src.w);
        rot.dec.rotHeight_ = static_cast<uint32_t>(src.h);
        Bytes expected(rot.out.size(), kUntouched);
        // For orientation 5 the output was sized for a 4x6 picture with strides 6 and 7, which is
        // 42 + 5 * 6 + 4 = 76 bytes. The 6x4 picture placed there needs 42 + 3 * 6 + 6 = 66, so it
        // fits.
        const size_t stride = orientation == 2 ? rot.ss : rot.ds;
        const size_t heightStride = orientation == 2 ? rot.shs : rot.dhs;
        Place(src, stride, heightStride, rot.out);
        Place(Mirror(src), stride, heightStride, expected);
        (rot.dec.*mirrorYuv)();
        EXPECT_EQ(rot.out, expected);
    }
    // A format without a chroma layout: the record, then the Y plane alone.
    const Picture grey = Random(0, 6, 4, 9);
    Rotation rot(grey, 2);
    rot.dec.rotFormat_ = 12;
    Place(grey, rot.ss, rot.shs, rot.out);
    Bytes expected = rot.out;
    Place(Mirror(grey), rot.ss, rot.shs, expected);
    rot.dec.MirrorYuv();
    EXPECT_EQ(rot.out, expected);
    EXPECT_TRUE(Logged(DLOG_ERROR, "in MirrorYuv, not support format 12."));
}

// Row mirrors take whole words from both ends, then single elements: every row width up to a few
// words, odd ones included (MirrorUV takes any byte width), against the plain exchange of bytes
// k and width - 1 - k (Y) and of pairs at 2k and width - 2 - 2k (chroma, k < width / 4).
TEST_F(JpegdRotate, MirrorsOfEveryRowWidthMatchThePlainExchange)
{
    // The buffer holds two luma rows and then two chroma rows, each 48 bytes apart. The widest row
    // is 40 bytes, so there is always padding behind it that must stay unchanged.
    constexpr size_t kRows = 2;
    constexpr size_t kStride = 48;
    std::mt19937 gen(11);
    for (size_t width = 0; width <= 40; ++width) {
        SCOPED_TRACE(width);
        Bytes buffer(2 * kRows * kStride);
        for (uint8_t& b : buffer) {
            b = static_cast<uint8_t>(gen());
        }
        Bytes expected = buffer;
        for (size_t r = 0; r < kRows; ++r) {
            uint8_t* y = &expected[r * kStride];
            for (size_t k = 0; k < width / 2; ++k) {
                std::swap(y[k], y[width - 1 - k]);
            }
            uint8_t* uv = &expected[(kRows + r) * kStride];
            // A width of 6 swaps the pairs at 0 and 4 and leaves the middle one. A width of 5
            // swaps bytes 0 and 1 with 3 and 4, and byte 2 stays.
            for (size_t k = 0; width > 3 && k < width / 4; ++k) {
                std::swap(uv[2 * k], uv[width - 2 - 2 * k]);
                std::swap(uv[2 * k + 1], uv[width - 1 - 2 * k]);
            }
        }
        VixoJpegdSoftDec dec = jpegdtest::RecordOver(buffer);
        // The mirrors work in place, so expected had to be copied and exchanged before the decoder
        // touches this buffer.
        dec.rotData_ = buffer.data();
        dec.rotDataSize_ = static_cast<uint32_t>(buffer.size());
        dec.width_ = static_cast<uint32_t>(width);
        dec.height_ = kRows;
        dec.srcWidthStride_ = kStride;
        dec.srcHeightStride_ = kRows;
        dec.orientation_ = 2;
        dec.MirrorY();
        dec.MirrorUV(kRows, static_cast<uint32_t>(width), kStride);
        EXPECT_EQ(buffer, expected);
    }
}

TEST_F(JpegdRotate, RefusesWhatDoesNotFit)
{
    struct Case {
        const char* name;
        uint32_t orientation;
        // Damages one field of an otherwise valid setup, so the refusal can be tied to that field.
        // Null leaves the record as built, for cases where the orientation alone is wrong.
        void (*patch)(VixoJpegdSoftDec&);
        const char* error;
    };
    const Case cases[] = {
        {"orientation 0", 0, nullptr, "orientation: 0, is error when rotate post process."},
        {"orientation 9", 9, nullptr, "orientation: 9, is error when rotate post process."},
        {"packed RGB", 6, [](VixoJpegdSoftDec& d) { d.rotFormat_ = 12; }, "Rotate format 12 is not supported."},
        {"source one byte short", 6, [](VixoJpegdSoftDec& d) { d.inDataLen_ -= 1; }, "Rotate source"},
        {"source stride below the width", 3, [](VixoJpegdSoftDec& d) { d.srcWidthStride_ = 5; }, "Rotate source"},
        {"odd width in 4:2:0", 3, [](VixoJpegdSoftDec& d) { d.width_ = 5; }, "Rotate source"},
        {"destination one byte short", 6, [](VixoJpegdSoftDec& d) { d.rotDataSize_ -= 1; }, "Rotate destination"},
        {"half turn destination short", 3, [](VixoJpegdSoftDec& d) { d.rotDataSize_ -= 1; }, "can not hold"},
        {"destination stride below the height", 8, [](VixoJpegdSoftDec& d) { d.rotWidthStride_ = 3; },
         "Rotate destination"},
        {"mirror of another width", 5, [](VixoJpegdSoftDec& d) { d.rotWidth_ = 6; }, "should be 4 x 6"},
        {"no destination", 4, [](VixoJpegdSoftDec& d) { d.rotData_ = nullptr; }, "needs a source"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a message from an earlier case, such as "Rotate source", could satisfy the
        // check of a later one.
        velmarlog::ClearRecords();
        // The base case is 4:2:0 at 6x4 with a source stride of 9, and its quarter turns are 4x6.
        // The limits in the patches follow from that: a source stride of 5 is below 6, and a
        // destination stride of 3 is below 4.
        Rotation rot(Random(1, 6, 4, 7), c.orientation);
        if (c.patch != nullptr) {
            c.patch(rot.dec);
        }
        EXPECT_EQ(rot.dec.JpegdSoftRotateProcess(), -1);
        EXPECT_TRUE(Logged(DLOG_ERROR, c.error));
        // A refusal has to come before the first write, so a partly rotated output fails here.
        EXPECT_EQ(rot.out, Bytes(rot.out.size(), kUntouched));
    }
}

TEST_F(JpegdRotate, RefusesStridesWhoseSizeWrapsIn64Bits)
{
    // (2^32 - 1)^2 bytes of Y plus three chroma rows 2^32 - 1 apart wrap to a few bytes.
    Rotation rot(Random(1, 6, 6, 5), 3);
    // The luma size is 2^64 - 2^33 + 1 and the chroma adds 2 * (2^32 - 1) + 6, so the sum wraps to
    // 5. That is less than the 96 bytes of the source buffer, and a plain 64-bit comparison would
    // accept it.
    rot.dec.srcWidthStride_ = 0xFFFFFFFFU;
    rot.dec.srcHeightStride_ = 0xFFFFFFFFU;
    EXPECT_EQ(rot.dec.JpegdSoftRotateProcess(), -1);
    EXPECT_TRUE(Logged(DLOG_ERROR, "Rotate source"));
    EXPECT_EQ(rot.out, Bytes(rot.out.size(), kUntouched));
}

TEST_F(JpegdRotate, MirrorOnlyCopyNeedsRoomForTheWholeSource)
{
    // Format 7 at 6x4 takes 54 + 3 * 18 + 12 = 120 bytes, and the output is made one byte smaller
    // than that.
    Rotation rot(Random(7, 6, 4, 3), 2);
    rot.dec.rotDataSize_ -= 1;
    // Only a non-zero result is required here, unlike the -1 expected from the geometry checks.
    EXPECT_NE(rot.dec.JpegdSoftRotateProcess(), 0);
    EXPECT_TRUE(Logged(DLOG_ERROR, "memcpy_s failed, size = " + std::to_string(rot.in.size())));
}

}  // namespace
