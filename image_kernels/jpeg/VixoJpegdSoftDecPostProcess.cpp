// Post-processing of the decode buffer into the caller's layout. The record has passed
// JpegdSoftDecCheckLayout, so every plane, stride and row count below lies inside both buffers.

#include "jpeg/VixoJpegdSoftDec.h"

#include <cstring>

#include "cbnd/cbnd.h"
#include "jpeg/JpegdLayout.h"
#include "jpeg/JpegdLog.h"

namespace {

// Copies the decoded picture from the gap-free scratch buffer into the caller's strided output,
// either as RGB or as a luma plane followed by interleaved chroma. PlannerPostProcess picks the
// branch; on the YUV side luma goes first, then srcSubsampling_ selects the chroma routine. Odd
// sizes may need one extra column or row, and YdataCalcPrecisionUp decides this for luma and
// chroma alike, so the two stay in step. The methods change no member fields, but rely on the
// format, orientation and plane sizes being set beforehand.
constexpr uint8_t kNeutralChroma = 128;
constexpr size_t kRgbChannels = 3;

// The four bytes of v in the even bytes of a 64-bit word.
uint64_t SpreadBytes(uint32_t v)
{
    uint64_t x = v;
    // Two shift-and-mask steps open the gaps: 0xDDCCBBAA becomes 0x0000DDCC0000BBAA here, then
    // 0x00DD00CC00BB00AA below.
    x = (x | (x << 16)) & 0x0000FFFF0000FFFFULL;
    return (x | (x << 8)) & 0x00FF00FF00FF00FFULL;
}

// Writes `pairs` chroma pairs from two planes, taking every `step`-th sample. Neighbouring samples
// go four pairs to a word on little-endian machines: the pass over the chroma costs about as much
// as a copy.
void InterleavePairs(uint8_t* out, const uint8_t* first, const uint8_t* second, size_t pairs, size_t step)
{
    size_t i = 0;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (step == 1) {
        // Whole groups of four only, so neither source is read past its last pair. With 7 pairs,
        // one word covers pairs 0 to 3 and the loop at the end does 4 to 6.
        for (; i + 4 <= pairs; i += 4) {
            uint32_t a = 0;
            uint32_t b = 0;
            // memcpy rather than a pointer cast, since row starts need not be aligned for a 32-bit
            // read.
            std::memcpy(&a, first + i, sizeof(a));
            std::memcpy(&b, second + i, sizeof(b));
            // The lowest byte is stored first on little-endian, so first lands on the even output
            // bytes and second on the odd ones. Big-endian would reverse this, hence the condition
            // around the block.
            const uint64_t word = SpreadBytes(a) | (SpreadBytes(b) << 8);
            std::memcpy(out + 2 * i, &word, sizeof(word));
        }
    }
#endif
    // Continues from where the word loop stopped, or does the whole row when step is not 1.
    for (; i < pairs; ++i) {
        out[2 * i] = first[i * step];
        out[2 * i + 1] = second[i * step];
    }
}

// One 4:2:0 chroma row from a full-width chroma row of cw samples: its even columns, and with
// padCol also the last column, so an odd width keeps its rightmost chroma.
void HalveChromaRow(uint8_t* out, const uint8_t* first, const uint8_t* second, size_t cw, bool padCol)
{
    // With cw = 5 this gives 2 pairs, from columns 0 and 2; padCol adds column 4 as the third. An
    // even cw of 6 takes columns 0, 2 and 4 with no padding.
    const size_t pairs = cw / 2;
    InterleavePairs(out, first, second, pairs, 2);
    if (padCol) {
        out[2 * pairs] = first[cw - 1];
        out[2 * pairs + 1] = second[cw - 1];
    }
}

bool IsQuarterTurn(uint32_t orientation)
{
    // Exif orientations 5 to 8 exchange rows and columns; 1 to 4 keep the sides as they are.
    return orientation >= 5 && orientation <= 8;
}

}  // namespace

void VixoJpegdSoftDec::PlannerPostProcess(bool toRgb, const uint8_t* buffer) const
{
    if (toRgb) {
        RgbPlannerPostProcess(buffer);
    } else {
        YuvPlannerPostProcess(buffer);
    }
}

void VixoJpegdSoftDec::RgbPlannerPostProcess(const uint8_t* buffer) const
{
    JPEGD_LOGD("Enter jpegd rgb software post process.");
    JPEGD_LOGD("picInfo width = %u, height = %u, widthStride = %u, pixel_format %d", width_, height_,
               outWidthStride_, static_cast<int>(outFormat_));
    const size_t rowBytes = kRgbChannels * width_;
    if (outFormat_ == JPEGD_FORMAT_RGB_PACKED) {
        // The stride counts pixels, not bytes. For width 5 and stride 8, row 1 is read at byte 15
        // and written at byte 24, and the 9 bytes after each row stay untouched.
        const size_t pitch = kRgbChannels * outWidthStride_;
        for (size_t r = 0; r < height_; ++r) {
            std::memcpy(outData_ + r * pitch, buffer + r * rowBytes, rowBytes);
        }
    } else if (outFormat_ == JPEGD_FORMAT_RGB_PLANAR) {
        // The planes are spaced by height_, not outHeightStride_: with stride 8 and height 3,
        // green starts at byte 24 and blue at byte 48.
        const size_t plane = static_cast<size_t>(outWidthStride_) * height_;
        for (size_t r = 0; r < height_; ++r) {
            const uint8_t* src = buffer + r * rowBytes;
            uint8_t* red = outData_ + r * outWidthStride_;
            uint8_t* green = red + plane;
            uint8_t* blue = green + plane;
            for (size_t x = 0; x < width_; ++x) {
                red[x] = src[kRgbChannels * x];
                green[x] = src[kRgbChannels * x + 1];
                blue[x] = src[kRgbChannels * x + 2];
            }
        }
    } else {
        JPEGD_LOGD("no matching post-processing");
    }
    JPEGD_LOGD("Exit jpegd rgb software post process.");
}

void VixoJpegdSoftDec::YuvPlannerPostProcess(const uint8_t* buffer) const
{
    JPEGD_LOGD("Enter jpegd yuv software post process.");
    SoftwarePostProcessYdata(buffer);
    // Chroma starts after outHeightStride_ rows, not planeHeight_, so a padded luma row needs room
    // inside that height stride. Stride 8 and height stride 6 put it at byte 48.
    uint8_t* uvOut = outData_ + static_cast<size_t>(outWidthStride_) * outHeightStride_;
    const bool to420 = vixo::jpegd::IsToYuv420(outFormat_);
    const bool vu = vixo::jpegd::IsVuOrder(outFormat_);
    switch (srcSubsampling_) {
        case JPEGD_SUBSAMPLING_420:
            SoftwarePostProcessYuv420Uv(buffer, uvOut, vu);
            break;
        case JPEGD_SUBSAMPLING_422:
            SoftwarePostProcessYuv422Uv(buffer, uvOut, to420, vu);
            break;
        case JPEGD_SUBSAMPLING_440:
            SoftwarePostProcessYuv440Uv(buffer, uvOut, to420, vu);
            break;
        case JPEGD_SUBSAMPLING_444:
            SoftwarePostProcessYuv444Uv(buffer, uvOut, to420, vu);
            break;
        case JPEGD_SUBSAMPLING_GREY:
            SoftwarePostProcessYuv400Uv(uvOut, to420);
            break;
        default:
            break;
    }
    JPEGD_LOGD("exit yuv software post process.");
}

void VixoJpegdSoftDec::SoftwarePostProcessYdata(const uint8_t* buffer) const
{
    uint8_t padCol = 0;
    uint8_t padRow = 0;
    YdataCalcPrecisionUp(padCol, padRow);
    const size_t pw = planeWidth_;
    const size_t stride = outWidthStride_;
    for (size_t r = 0; r < planeHeight_; ++r) {
        const uint8_t* src = buffer + r * pw;
        uint8_t* dst = outData_ + r * stride;
        std::memcpy(dst, src, pw);
        // Repeats the edge sample, so the added column continues the picture instead of holding
        // stale output bytes.
        if (padCol != 0) {
            dst[pw] = src[pw - 1];
        }
    }
    // Must follow the loop: it copies the finished output row, padded column included, which also
    // fills the corner. A 5 x 3 picture padded both ways becomes 6 x 4.
    if (padRow != 0) {
        uint8_t* last = outData_ + (static_cast<size_t>(planeHeight_) - 1) * stride;
        std::memcpy(last + stride, last, pw + padCol);
    }
}

void VixoJpegdSoftDec::YdataCalcPrecisionUp(uint8_t& padCol, uint8_t& padRow) const
{
    padCol = 0;
    padRow = 0;
    // Without this setting nothing is padded, whatever the format.
    if (precisionUp_ != 1) {
        return;
    }
    switch (outFormat_) {
        case JPEGD_FORMAT_YUV420_UV:
        case JPEGD_FORMAT_YUV420_VU:
            Yuv420YdataCalcPrecisionUp(padCol, padRow);
            break;
        case JPEGD_FORMAT_YUV422_UV:
        case JPEGD_FORMAT_YUV422_VU:
            Yuv422YdataCalcPrecisionUp(padCol, padRow);
            break;
        case JPEGD_FORMAT_YUV440_UV:
        case JPEGD_FORMAT_YUV440_VU:
            Yuv440YdataCalcPrecisionUp(padCol, padRow);
            break;
        default:
            break;
    }
}

void VixoJpegdSoftDec::Yuv420YdataCalcPrecisionUp(uint8_t& padCol, uint8_t& padRow) const
{
    const bool oddW = width_ % 2 != 0;
    const bool oddH = height_ % 2 != 0;
    // Only sides the source does not subsample can still be odd, because TurboJPEG pads the
    // subsampled ones to even in its YUV output. So 4:4:4 and grey may need both, 4:2:2 only a
    // row, 4:4:0 only a column, and 4:2:0 neither.
    switch (srcSubsampling_) {
        case JPEGD_SUBSAMPLING_444:
        case JPEGD_SUBSAMPLING_GREY:
            padCol = oddW ? 1 : 0;
            padRow = oddH ? 1 : 0;
            break;
        case JPEGD_SUBSAMPLING_422:
            padRow = oddH ? 1 : 0;
            break;
        case JPEGD_SUBSAMPLING_440:
            padCol = oddW ? 1 : 0;
            break;
        default:
            break;
    }
}

void VixoJpegdSoftDec::Yuv422YdataCalcPrecisionUp(uint8_t& padCol, uint8_t& padRow) const
{
    padCol = 0;
    // After a quarter turn the height takes the place of the width, the side that 4:2:2 halves, so
    // it has to be even.
    padRow = (height_ % 2 != 0 && IsQuarterTurn(orientation_)) ? 1 : 0;
}

void VixoJpegdSoftDec::Yuv440YdataCalcPrecisionUp(uint8_t& padCol, uint8_t& padRow) const
{
    // The mirror case of 4:2:2: a quarter turn makes the width the side that 4:4:0 halves.
    padCol = (width_ % 2 != 0 && IsQuarterTurn(orientation_)) ? 1 : 0;
    padRow = 0;
}

void VixoJpegdSoftDec::SoftwarePostProcessYuv420Uv(const uint8_t* buffer, uint8_t* uvOut, bool vu) const
{
    const size_t cw = planeWidth_ / 2;
    const size_t ch = planeHeight_ / 2;
    // U follows luma directly and V follows U. A 6 x 4 plane has U at byte 24 and V at byte 30,
    // each 3 x 2.
    const uint8_t* u = buffer + static_cast<size_t>(planeWidth_) * planeHeight_;
    const uint8_t* v = u + cw * ch;
    for (size_t r = 0; r < ch; ++r) {
        const uint8_t* ur = u + r * cw;
        const uint8_t* vr = v + r * cw;
        // Swapping the two sources is all that VU order takes. A row of cw pairs is as long as a
        // luma row, so the luma stride serves here too.
        InterleavePairs(uvOut + r * outWidthStride_, vu ? vr : ur, vu ? ur : vr, cw, 1);
    }
}

void VixoJpegdSoftDec::SoftwarePostProcessYuv422Uv(const uint8_t* buffer, uint8_t* uvOut, bool to420, bool vu) const
{
    const size_t cw = planeWidth_ / 2;
    const size_t ch = planeHeight_;
    const size_t stride = outWidthStride_;
    const uint8_t* u = buffer + static_cast<size_t>(planeWidth_) * planeHeight_;
    const uint8_t* v = u + cw * ch;
    // For 4:2:0 every second chroma row is dropped rather than averaged: ch = 5 gives 2 rows, from
    // source rows 0 and 2. A padded row then adds source row 4 below.
    const size_t rows = to420 ? ch / 2 : ch;
    const size_t srcStep = to420 ? 2 : 1;
    for (size_t r = 0; r < rows; ++r) {
        const uint8_t* ur = u + r * srcStep * cw;
        const uint8_t* vr = v + r * srcStep * cw;
        InterleavePairs(uvOut + r * stride, vu ? vr : ur, vu ? ur : vr, cw, 1);
    }
    uint8_t padCol = 0;
    uint8_t padRow = 0;
    YdataCalcPrecisionUp(padCol, padRow);
    // The ch test also keeps ch - 1 from wrapping around to a huge row index.
    if (padRow == 0 || ch == 0) {
        return;
    }
    // The padded row's chroma: the last source chroma row once more, in either layout, so the
    // padded picture has no unwritten chroma row.
    const size_t last = ch - 1;
    InterleavePairs(uvOut + rows * stride, (vu ? v : u) + last * cw, (vu ? u : v) + last * cw, cw, 1);
}

void VixoJpegdSoftDec::SoftwarePostProcessYuv440Uv(const uint8_t* buffer, uint8_t* uvOut, bool to420, bool vu) const
{
    const size_t cw = planeWidth_;
    const size_t ch = planeHeight_ / 2;
    const uint8_t* u = buffer + static_cast<size_t>(planeWidth_) * planeHeight_;
    const uint8_t* v = u + cw * ch;
    if (to420) {
        SoftwarePostProcessYuv440UvToYuv420(uvOut, vu ? v : u, vu ? u : v);
        return;
    }
    uint8_t padCol = 0;
    uint8_t padRow = 0;
    YdataCalcPrecisionUp(padCol, padRow);
    // Chroma keeps the full width here, so each column takes two bytes and a row needs twice the
    // luma stride.
    const size_t pitch = 2 * static_cast<size_t>(outWidthStride_);
    for (size_t r = 0; r < ch; ++r) {
        uint8_t* out = uvOut + r * pitch;
        InterleavePairs(out, (vu ? v : u) + r * cw, (vu ? u : v) + r * cw, cw, 1);
        // Repeats the last pair: for cw = 5, bytes 8 and 9 are copied to 10 and 11. The cw test
        // keeps the offsets from going below zero.
        if (padCol != 0 && cw > 0) {
            out[2 * cw] = out[2 * cw - 2];
            out[2 * cw + 1] = out[2 * cw - 1];
        }
    }
}

void VixoJpegdSoftDec::SoftwarePostProcessYuv444Uv(const uint8_t* buffer, uint8_t* uvOut, bool to420, bool vu) const
{
    const size_t cw = planeWidth_;
    const size_t ch = planeHeight_;
    const uint8_t* u = buffer + cw * ch;
    const uint8_t* v = u + cw * ch;
    if (to420) {
        // The planes are passed already in output order, so the helper needs no vu flag.
        SoftwarePostProcessYuv444UvToYuv420(uvOut, vu ? v : u, vu ? u : v);
        return;
    }
    const size_t pitch = 2 * static_cast<size_t>(outWidthStride_);
    for (size_t r = 0; r < ch; ++r) {
        InterleavePairs(uvOut + r * pitch, (vu ? v : u) + r * cw, (vu ? u : v) + r * cw, cw, 1);
    }
}

// Every chroma row halved in width.
void VixoJpegdSoftDec::SoftwarePostProcessYuv440UvToYuv420(uint8_t* uvOut, const uint8_t* first,
                                                           const uint8_t* second) const
{
    uint8_t padCol = 0;
    uint8_t padRow = 0;
    // Only padCol matters for this source: its chroma is already halved in height, and padRow
    // stays 0 for 4:4:0 to 4:2:0.
    YdataCalcPrecisionUp(padCol, padRow);
    const size_t cw = planeWidth_;
    for (size_t r = 0; r < planeHeight_ / 2; ++r) {
        HalveChromaRow(uvOut + r * outWidthStride_, first + r * cw, second + r * cw, cw, padCol != 0);
    }
}

// Even rows halved in width; with padRow also the last source row.
void VixoJpegdSoftDec::SoftwarePostProcessYuv444UvToYuv420(uint8_t* uvOut, const uint8_t* first,
                                                           const uint8_t* second) const
{
    uint8_t padCol = 0;
    uint8_t padRow = 0;
    YdataCalcPrecisionUp(padCol, padRow);
    const size_t cw = planeWidth_;
    // padRow comes with an odd height, whose last row is then row 2 * (height / 2).
    const size_t rows = planeHeight_ / 2 + padRow;
    // Height 5 with padRow gives 3 rows, read from source rows 0, 2 and 4; height 4 gives 2 rows,
    // from 0 and 2.
    for (size_t r = 0; r < rows; ++r) {
        HalveChromaRow(uvOut + r * outWidthStride_, first + 2 * r * cw, second + 2 * r * cw, cw, padCol != 0);
    }
}

void VixoJpegdSoftDec::SoftwarePostProcessYuv400Uv(uint8_t* uvOut, bool to420) const
{
    // A grey source has no chroma samples to copy, so for other formats the area after luma is
    // left untouched.
    if (!to420) {
        return;
    }
    // Half the luma area, stride gaps included: 8 x 6 gives 24 bytes. U and V get the same neutral
    // value, so their order does not matter.
    const size_t size = static_cast<size_t>(outWidthStride_) * outHeightStride_ / 2;
    const int ret = memset_s(uvOut, size, kNeutralChroma, size);
    // This method returns nothing, so a failed fill shows up only in the log.
    if (ret != 0) {
        JPEGD_LOGD("jpegd yuv400 to 420 memset failed!, ret:%d\n", ret);
    }
}
