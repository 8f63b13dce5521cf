/*
 * Computes how many bytes a decoded or rotated picture will span and refuses a record whose
 * strides, plane sizes or buffers do not agree with that. For YUV output, the decode check builds
 * a layout from the record, compares it with the strides and then adds up the Y plane and the
 * chroma plane behind it. The rotation check measures the source and, for a quarter turn, the
 * turned picture too, through one shared extent function. No pixel is touched and the record is
 * not changed, so both checks have to run before the code that writes.
 */
#include "jpeg/JpegdLayout.h"

#include "framework/VixoTools.h"
#include "jpeg/JpegdLog.h"
#include "jpeg/VixoJpegdSoftDec.h"

namespace vixo {
namespace jpegd {
namespace {

constexpr uint64_t kRgbBytesPerPixel = 3;
// Rotation formats are consecutive from JPEGD_FORMAT_Y (0) to this one (8), so a single comparison
// also rejects the RGB formats 12 and 69.
constexpr uint32_t kMaxRotateFormat = JPEGD_FORMAT_YUV444_VU;

bool InRange(uint32_t value, uint32_t low, uint32_t high)
{
    return value >= low && value <= high;
}

// Bytes from the start of the first row to the end of the last. The last row counts only its own
// bytes, not a full pitch: 3 rows of 6 bytes at pitch 8 span 2 * 8 + 6 = 22. Zero rows are
// answered first because rows - 1 would wrap.
uint64_t ChromaExtent(uint64_t rows, uint64_t rowBytes, uint64_t pitch)
{
    return rows == 0 ? 0 : (rows - 1) * pitch + rowBytes;
}

// The source subsampling picks the case, and the output format only decides whether chroma is
// reduced to 4:2:0. Chroma rows hold interleaved pairs, hence the factor 2.
YuvOutputLayout LayOutYuvOutput(const VixoJpegdSoftDec& dec)
{
    uint8_t padCol = 0;
    uint8_t padRow = 0;
    // The pads must be known before the layout is initialised, since they enlarge the Y plane and
    // some of the chroma sizes below.
    dec.YdataCalcPrecisionUp(padCol, padRow);
    const uint64_t pw = dec.planeWidth_;
    const uint64_t ph = dec.planeHeight_;
    const uint64_t s = dec.outWidthStride_;
    const bool to420 = IsToYuv420(dec.outFormat_);
    YuvOutputLayout layout{ph + padRow, pw + padCol, 0, 0, s, 0};
    switch (dec.srcSubsampling_) {
        case JPEGD_SUBSAMPLING_420:
            layout.chromaRows = ph / 2;
            layout.chromaRowBytes = 2 * (pw / 2);
            break;
        case JPEGD_SUBSAMPLING_422:
            // Halving rounds down and the pad restores the lost row: a plane height of 5 with
            // padRow 1 gives 3 chroma rows for 4:2:0 and 6 otherwise.
            layout.chromaRows = (to420 ? ph / 2 : ph) + padRow;
            layout.chromaRowBytes = 2 * (pw / 2);
            break;
        case JPEGD_SUBSAMPLING_440:
            layout.chromaRows = ph / 2;
            layout.chromaRowBytes = to420 ? 2 * (pw / 2 + padCol) : 2 * (pw + padCol);
            // Unreduced chroma has a pair for each Y column, twice the bytes of a Y row, so its
            // rows lie two strides apart.
            layout.chromaPitch = to420 ? s : 2 * s;
            break;
        case JPEGD_SUBSAMPLING_444:
            layout.chromaRows = to420 ? ph / 2 + padRow : ph;
            layout.chromaRowBytes = to420 ? 2 * (pw / 2 + padCol) : 2 * pw;
            layout.chromaPitch = to420 ? s : 2 * s;
            break;
        case JPEGD_SUBSAMPLING_GREY:
            // chromaRows stays 0 for grey, so only this fill adds to the extent: stride 8 and 6
            // rows give 24 bytes.
            layout.fillBytes = to420 ? s * dec.outHeightStride_ / 2 : 0;
            break;
        default:
            break;
    }
    return layout;
}

int CheckRgbLayout(const VixoJpegdSoftDec& dec)
{
    if (dec.outWidthStride_ < dec.width_) {
        JPEGD_LOGE("Output width stride %u is smaller than the width %u.", dec.outWidthStride_, dec.width_);
        return -1;
    }
    // The first factor is 64-bit, so the product is not cut to 32 bits. The last row counts with
    // its full stride.
    const uint64_t extent = kRgbBytesPerPixel * dec.outWidthStride_ * dec.height_;
    if (extent > Vixo::VIXO_MAX_UINT32) {
        JPEGD_LOGE("Output picture of %llu bytes exceeds a 32-bit buffer size.", static_cast<unsigned long long>(extent));
        return -1;
    }
    return 0;
}

// Lists only the refused pairs: grey into 4:2:2, 4:4:0 or 4:4:4, and 4:4:4 into 4:2:2 or 4:4:0.
// The range tests rely on those format numbers being consecutive.
bool IsLaidOut(uint32_t code, uint32_t format)
{
    if (code == JPEGD_SUBSAMPLING_UNSUPPORTED) {
        return false;
    }
    if (code == JPEGD_SUBSAMPLING_GREY && InRange(format, JPEGD_FORMAT_YUV422_UV, JPEGD_FORMAT_YUV444_VU)) {
        return false;
    }
    return !(code == JPEGD_SUBSAMPLING_444 && InRange(format, JPEGD_FORMAT_YUV422_UV, JPEGD_FORMAT_YUV440_VU));
}

// Sizes whose chroma pairs line up in a layout: 4:2:0 needs an even width and height, 4:2:2 an
// even width, 4:4:0 an even height.
bool EvenWhereSubsampled(uint32_t format, uint64_t width, uint64_t height)
{
    const bool evenW = width % 2 == 0;
    const bool evenH = height % 2 == 0;
    switch (format) {
        case JPEGD_FORMAT_YUV420_UV:
        case JPEGD_FORMAT_YUV420_VU:
            return evenW && evenH;
        case JPEGD_FORMAT_YUV422_UV:
        case JPEGD_FORMAT_YUV422_VU:
            return evenW;
        case JPEGD_FORMAT_YUV440_UV:
        case JPEGD_FORMAT_YUV440_VU:
            return evenH;
        default:
            return true;
    }
}

// Mirrors in the rotation output's geometry; orientations 2 and 4 mirror in the source's.
bool IsMirroredQuarterTurn(uint32_t orientation)
{
    return orientation == 5 || orientation == 7;
}

}  // namespace

// Byte order does not matter here, because UV and VU pictures have the same size.
bool IsToYuv420(uint32_t format)
{
    return format == JPEGD_FORMAT_YUV420_UV || format == JPEGD_FORMAT_YUV420_VU;
}

// The Y-only and RGB formats answer false.
bool IsVuOrder(uint32_t format)
{
    return format == JPEGD_FORMAT_YUV420_VU || format == JPEGD_FORMAT_YUV422_VU ||
           format == JPEGD_FORMAT_YUV440_VU || format == JPEGD_FORMAT_YUV444_VU;
}

// The two numberings differ, so a cast will not do: TurboJPEG has grey as 3 and 4:4:0 as 4, while
// the record has them the other way round.
uint32_t SubsamplingCode(int tjSubsamp)
{
    switch (tjSubsamp) {
        case TJSAMP_444:
            return JPEGD_SUBSAMPLING_444;
        case TJSAMP_422:
            return JPEGD_SUBSAMPLING_422;
        case TJSAMP_420:
            return JPEGD_SUBSAMPLING_420;
        case TJSAMP_440:
            return JPEGD_SUBSAMPLING_440;
        case TJSAMP_GRAY:
            return JPEGD_SUBSAMPLING_GREY;
        default:
            return JPEGD_SUBSAMPLING_UNSUPPORTED;
    }
}

// RGB output leaves early, as the subsampling code and plane sizes describe only the planar path.
// The record holds no size for outData_, so the caller must provide the whole extent.
int CheckDecodeLayout(const VixoJpegdSoftDec& dec, bool toRgb, int tjSubsamp)
{
    if (dec.outData_ == nullptr) {
        JPEGD_LOGE("Output buffer is null.");
        return -1;
    }
    if (toRgb) {
        return CheckRgbLayout(dec);
    }
    const uint32_t code = SubsamplingCode(tjSubsamp);
    if (dec.srcSubsampling_ != code) {
        JPEGD_LOGE("Subsampling code %u does not match the stream's subsampling %d.", dec.srcSubsampling_, tjSubsamp);
        return -1;
    }
    if (!IsLaidOut(code, dec.outFormat_)) {
        JPEGD_LOGE("Subsampling code %u can not be post-processed into format %u.", code, dec.outFormat_);
        return -1;
    }
    const int pw = tjPlaneWidth(0, static_cast<int>(dec.width_), tjSubsamp);
    const int ph = tjPlaneHeight(0, static_cast<int>(dec.height_), tjSubsamp);
    // tjPlaneWidth and tjPlaneHeight answer -1 on bad input. Testing the sign first keeps that -1
    // from matching a plane size of 4294967295 after the cast.
    if (pw <= 0 || ph <= 0 || dec.planeWidth_ != static_cast<uint32_t>(pw) ||
        dec.planeHeight_ != static_cast<uint32_t>(ph)) {
        JPEGD_LOGE("Plane size %u x %u does not match the stream's Y plane %d x %d.", dec.planeWidth_,
                   dec.planeHeight_, pw, ph);
        return -1;
    }
    const YuvOutputLayout layout = LayOutYuvOutput(dec);
    const uint64_t s = dec.outWidthStride_;
    const uint64_t hs = dec.outHeightStride_;
    // The pitch test is skipped when there are no chroma rows, as for a grey source.
    if (s < layout.yRowBytes || hs < layout.yRows ||
        (layout.chromaRows > 0 && layout.chromaPitch < layout.chromaRowBytes)) {
        JPEGD_LOGE("Output strides %u x %u can not hold the picture: Y plane %llu x %llu, chroma rows of %llu bytes.",
                   dec.outWidthStride_, dec.outHeightStride_, static_cast<unsigned long long>(layout.yRowBytes),
                   static_cast<unsigned long long>(layout.yRows),
                   static_cast<unsigned long long>(layout.chromaRowBytes));
        return -1;
    }
    // The Y plane first: every later term is bounded by it, so the sum cannot wrap.
    const uint64_t yPlane = s * hs;
    const uint64_t extent =
        yPlane > Vixo::VIXO_MAX_UINT32
            ? yPlane
            : yPlane + layout.fillBytes + ChromaExtent(layout.chromaRows, layout.chromaRowBytes, layout.chromaPitch);
    if (extent > Vixo::VIXO_MAX_UINT32) {
        JPEGD_LOGE("Output picture of %llu bytes exceeds a 32-bit buffer size.", static_cast<unsigned long long>(extent));
        return -1;
    }
    return 0;
}

// Formats without chroma get zero rows, which ChromaExtent turns into zero bytes. A 4:4:4 picture
// of 8 x 4 at pitch 8 gets 4 rows of 16 bytes, 16 apart.
ChromaPlane RotationChromaPlane(uint32_t format, uint64_t width, uint64_t height, uint64_t pitch)
{
    switch (format) {
        case JPEGD_FORMAT_YUV420_UV:
        case JPEGD_FORMAT_YUV420_VU:
            return {height / 2, 2 * (width / 2), pitch};
        case JPEGD_FORMAT_YUV422_UV:
        case JPEGD_FORMAT_YUV422_VU:
            return {height, 2 * (width / 2), pitch};
        case JPEGD_FORMAT_YUV440_UV:
        case JPEGD_FORMAT_YUV440_VU:
            return {height / 2, 2 * width, 2 * pitch};
        case JPEGD_FORMAT_YUV444_UV:
        case JPEGD_FORMAT_YUV444_VU:
            return {height, 2 * width, 2 * pitch};
        default:
            return {0, 0, pitch};
    }
}

// Chroma starts after heightStride full Y rows, not after height rows. A 6 x 4 picture in 4:2:0
// with strides 8 x 4 spans 32 + 8 + 6 = 46 bytes.
uint64_t RotationPictureExtent(uint32_t format, uint64_t width, uint64_t height, uint64_t widthStride,
                               uint64_t heightStride)
{
    // Callers compare against 32-bit sizes; a Y plane beyond them answers for the whole, so the sum
    // below (chroma rows at most heightStride, pitch at most 2 widthStride) cannot wrap.
    const uint64_t yPlane = widthStride * heightStride;
    if (yPlane > Vixo::VIXO_MAX_UINT32) {
        return yPlane;
    }
    const ChromaPlane chroma = RotationChromaPlane(format, width, height, widthStride);
    return yPlane + ChromaExtent(chroma.rows, chroma.rowBytes, chroma.pitch);
}

int CheckRotateLayout(const VixoJpegdSoftDec& dec)
{
    const uint32_t format = dec.rotFormat_;
    if (format > kMaxRotateFormat) {
        JPEGD_LOGE("Rotate format %u is not supported.", format);
        return -1;
    }
    if (dec.inData_ == nullptr || dec.rotData_ == nullptr || dec.width_ == 0 || dec.height_ == 0) {
        JPEGD_LOGE("Rotate needs a source and a destination picture (width %u, height %u).", dec.width_, dec.height_);
        return -1;
    }
    const uint64_t w = dec.width_;
    const uint64_t h = dec.height_;
    // The strides are tested before the extent, whose bounds assume that they cover the picture.
    if (dec.srcWidthStride_ < w || dec.srcHeightStride_ < h || !EvenWhereSubsampled(format, w, h) ||
        RotationPictureExtent(format, w, h, dec.srcWidthStride_, dec.srcHeightStride_) > dec.inDataLen_) {
        JPEGD_LOGE("Rotate source %u x %u (strides %u x %u, format %u) does not fit its %u bytes.", dec.width_,
                   dec.height_, dec.srcWidthStride_, dec.srcHeightStride_, format, dec.inDataLen_);
        return -1;
    }
    // Orientations from 5 up swap width and height, so a 640 x 480 source becomes 480 x 640.
    const bool quarterTurn = dec.orientation_ >= 5;
    const uint64_t outW = quarterTurn ? h : w;
    const uint64_t outH = quarterTurn ? w : h;
    // Mirroring after these turns works on rotWidth_ and rotHeight_, so they must equal the turned
    // size exactly.
    if (IsMirroredQuarterTurn(dec.orientation_) && (dec.rotWidth_ != outW || dec.rotHeight_ != outH)) {
        JPEGD_LOGE("Rotate output %u x %u should be %llu x %llu for orientation %u.", dec.rotWidth_, dec.rotHeight_,
                   static_cast<unsigned long long>(outW), static_cast<unsigned long long>(outH), dec.orientation_);
        return -1;
    }
    if (!quarterTurn) {
        // Orientation 2 copies the source whole, and the copy checks the size itself; 3 and 4 write
        // the destination in the source's strides.
        const uint64_t extent = RotationPictureExtent(format, w, h, dec.srcWidthStride_, dec.srcHeightStride_);
        if (dec.orientation_ != 2 && extent > dec.rotDataSize_) {
            JPEGD_LOGE("Rotate destination of %u bytes can not hold %llu bytes.", dec.rotDataSize_,
                       static_cast<unsigned long long>(extent));
            return -1;
        }
        return 0;
    }
    // Evenness is tested again on the turned size: a 6 x 5 picture in 4:2:2 passes as a source but
    // turns into 5 x 6, whose odd width is refused.
    if (dec.rotWidthStride_ < outW || dec.rotHeightStride_ < outH || !EvenWhereSubsampled(format, outW, outH) ||
        RotationPictureExtent(format, outW, outH, dec.rotWidthStride_, dec.rotHeightStride_) > dec.rotDataSize_) {
        JPEGD_LOGE("Rotate destination %llu x %llu (strides %u x %u, format %u) does not fit its %u bytes.",
                   static_cast<unsigned long long>(outW), static_cast<unsigned long long>(outH), dec.rotWidthStride_,
                   dec.rotHeightStride_, format, dec.rotDataSize_);
        return -1;
    }
    return 0;
}

}  // namespace jpegd
}  // namespace vixo
