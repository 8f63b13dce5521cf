// Rotation by 90, 180 and 270 degrees and mirroring of decoded pictures by their Exif orientation.
// JpegdSoftRotateProcess checks both pictures first, so the loops below stay inside them.

#include "jpeg/VixoJpegdSoftDec.h"

#include <utility>

#include "cbnd/cbnd.h"
#include "jpeg/JpegdLayout.h"
#include "jpeg/JpegdLog.h"

namespace {

struct Pair {
    size_t row;
    size_t index;
};

// Moves whole chroma pairs: destination pair (r, p) takes the source pair that map(r, p) names.
template <typename Map>
void MovePairs(uint8_t* dst, size_t dstPitch, size_t rows, size_t pairs, const uint8_t* src, size_t srcPitch,
               Map map)
{
    for (size_t r = 0; r < rows; ++r) {
        uint8_t* out = dst + r * dstPitch;
        for (size_t p = 0; p < pairs; ++p) {
            const Pair from = map(r, p);
            const uint8_t* in = src + from.row * srcPitch + 2 * from.index;
            out[2 * p] = in[0];
            out[2 * p + 1] = in[1];
        }
    }
}

// Chroma planes: the source's after SS x SHS rows; quarter turns write theirs after DS x DHS, the
// half turn in the source's strides. Sizes are even where the layout subsamples (checked).
const uint8_t* SourceChroma(const VixoJpegdSoftDec& dec)
{
    return dec.inData_ + static_cast<size_t>(dec.srcWidthStride_) * dec.srcHeightStride_;
}

uint8_t* QuarterTurnChroma(const VixoJpegdSoftDec& dec)
{
    return dec.rotData_ + static_cast<size_t>(dec.rotWidthStride_) * dec.rotHeightStride_;
}

uint8_t* HalfTurnChroma(const VixoJpegdSoftDec& dec)
{
    return dec.rotData_ + static_cast<size_t>(dec.srcWidthStride_) * dec.srcHeightStride_;
}

using LayoutOp = void (VixoJpegdSoftDec::*)() const;

// Runs the operation of the record's rotation layout; any other format runs nothing.
void RunForFormat(const VixoJpegdSoftDec& dec, LayoutOp y, LayoutOp yuv420, LayoutOp yuv422, LayoutOp yuv440,
                  LayoutOp yuv444)
{
    switch (dec.rotFormat_) {
        case JPEGD_FORMAT_Y:
            (dec.*y)();
            break;
        case JPEGD_FORMAT_YUV420_UV:
        case JPEGD_FORMAT_YUV420_VU:
            (dec.*yuv420)();
            break;
        case JPEGD_FORMAT_YUV422_UV:
        case JPEGD_FORMAT_YUV422_VU:
            (dec.*yuv422)();
            break;
        case JPEGD_FORMAT_YUV440_UV:
        case JPEGD_FORMAT_YUV440_VU:
            (dec.*yuv440)();
            break;
        case JPEGD_FORMAT_YUV444_UV:
        case JPEGD_FORMAT_YUV444_VU:
            (dec.*yuv444)();
            break;
        default:
            break;
    }
}

}  // namespace

int VixoJpegdSoftDec::JpegdSoftRotateCheckLayout() const
{
    return vixo::jpegd::CheckRotateLayout(*this);
}

int VixoJpegdSoftDec::JpegdSoftRotateProcess() const
{
    JPEGD_LOGD("rotate orientation %u", orientation_);
    if (orientation_ < 1 || orientation_ > 8) {
        JPEGD_LOGE("orientation: %u, is error when rotate post process.", orientation_);
        return -1;
    }
    if (orientation_ == 1) {
        return 0;
    }
    if (JpegdSoftRotateCheckLayout() != 0) {
        return -1;
    }
    switch (orientation_) {
        case 2: {
            const int ret = memcpy_s(rotData_, rotDataSize_, inData_, inDataLen_);
            if (ret != 0) {
                JPEGD_LOGE("memcpy_s failed, size = %u, ret = %d.", inDataLen_, ret);
                return ret;
            }
            MirrorYuv(width_, height_, srcWidthStride_, srcHeightStride_);
            break;
        }
        case 3:
            RotateDegree180ByYuvFormat();
            break;
        case 4:
            RotateDegree180ByYuvFormat();
            MirrorYuv(width_, height_, srcWidthStride_, srcHeightStride_);
            break;
        case 5:
            RotateDegree90ByYuvFormat();
            MirrorYuv(rotWidth_, rotHeight_, rotWidthStride_, rotHeightStride_);
            break;
        case 6:
            RotateDegree90ByYuvFormat();
            break;
        case 7:
            RotateDegree270ByYuvFormat();
            MirrorYuv(rotWidth_, rotHeight_, rotWidthStride_, rotHeightStride_);
            break;
        default:
            RotateDegree270ByYuvFormat();
            break;
    }
    return 0;
}

void VixoJpegdSoftDec::RotateDegree90ByYuvFormat() const
{
    RunForFormat(*this, &VixoJpegdSoftDec::RotateYuv400spDegree90, &VixoJpegdSoftDec::RotateYuv420spDegree90,
                 &VixoJpegdSoftDec::RotateYuv422spDegree90, &VixoJpegdSoftDec::RotateYuv440spDegree90,
                 &VixoJpegdSoftDec::RotateYuv444spDegree90);
}

void VixoJpegdSoftDec::RotateDegree180ByYuvFormat() const
{
    RunForFormat(*this, &VixoJpegdSoftDec::RotateYuv400spDegree180, &VixoJpegdSoftDec::RotateYuv420spDegree180,
                 &VixoJpegdSoftDec::RotateYuv422spDegree180, &VixoJpegdSoftDec::RotateYuv440spDegree180,
                 &VixoJpegdSoftDec::RotateYuv444spDegree180);
}

void VixoJpegdSoftDec::RotateDegree270ByYuvFormat() const
{
    RunForFormat(*this, &VixoJpegdSoftDec::RotateYuv400spDegree270, &VixoJpegdSoftDec::RotateYuv420spDegree270,
                 &VixoJpegdSoftDec::RotateYuv422spDegree270, &VixoJpegdSoftDec::RotateYuv440spDegree270,
                 &VixoJpegdSoftDec::RotateYuv444spDegree270);
}

void VixoJpegdSoftDec::RotateYDegree90() const
{
    const size_t w = width_;
    const size_t h = height_;
    for (size_t r = 0; r < w; ++r) {
        uint8_t* out = rotData_ + r * rotWidthStride_;
        for (size_t c = 0; c < h; ++c) {
            out[c] = inData_[(h - 1 - c) * srcWidthStride_ + r];
        }
    }
}

void VixoJpegdSoftDec::RotateYDegree180() const
{
    const size_t w = width_;
    const size_t h = height_;
    for (size_t r = 0; r < h; ++r) {
        uint8_t* out = rotData_ + r * srcWidthStride_;
        const uint8_t* in = inData_ + (h - 1 - r) * srcWidthStride_;
        for (size_t c = 0; c < w; ++c) {
            out[c] = in[w - 1 - c];
        }
    }
}

void VixoJpegdSoftDec::RotateYDegree270() const
{
    const size_t w = width_;
    const size_t h = height_;
    for (size_t r = 0; r < w; ++r) {
        uint8_t* out = rotData_ + r * rotWidthStride_;
        for (size_t c = 0; c < h; ++c) {
            out[c] = inData_[c * srcWidthStride_ + (w - 1 - r)];
        }
    }
}

void VixoJpegdSoftDec::RotateYuv400spDegree90() const
{
    RotateYDegree90();
}

void VixoJpegdSoftDec::RotateYuv400spDegree180() const
{
    RotateYDegree180();
}

void VixoJpegdSoftDec::RotateYuv400spDegree270() const
{
    RotateYDegree270();
}


void VixoJpegdSoftDec::RotateYuv420spDegree90() const
{
    RotateYDegree90();
    const size_t w2 = width_ / 2;
    const size_t h2 = height_ / 2;
    MovePairs(QuarterTurnChroma(*this), rotWidthStride_, w2, h2, SourceChroma(*this), srcWidthStride_,
              [h2](size_t r, size_t p) { return Pair{h2 - 1 - p, r}; });
}

void VixoJpegdSoftDec::RotateYuv420spDegree180() const
{
    RotateYDegree180();
    const size_t w2 = width_ / 2;
    const size_t h2 = height_ / 2;
    MovePairs(HalfTurnChroma(*this), srcWidthStride_, h2, w2, SourceChroma(*this), srcWidthStride_,
              [w2, h2](size_t r, size_t p) { return Pair{h2 - 1 - r, w2 - 1 - p}; });
}

void VixoJpegdSoftDec::RotateYuv420spDegree270() const
{
    RotateYDegree270();
    const size_t w2 = width_ / 2;
    const size_t h2 = height_ / 2;
    MovePairs(QuarterTurnChroma(*this), rotWidthStride_, w2, h2, SourceChroma(*this), srcWidthStride_,
              [w2](size_t r, size_t p) { return Pair{p, w2 - 1 - r}; });
}

// 4:2:2 keeps its layout after a quarter turn: each destination row of pairs alternates between
// the two source rows that its pairs cover.
void VixoJpegdSoftDec::RotateYuv422spDegree90() const
{
    RotateYDegree90();
    const size_t h = height_;
    MovePairs(QuarterTurnChroma(*this), rotWidthStride_, width_, h / 2, SourceChroma(*this), srcWidthStride_,
              [h](size_t r, size_t p) { return Pair{h - 1 - 2 * p - r % 2, r / 2}; });
}

void VixoJpegdSoftDec::RotateYuv422spDegree180() const
{
    RotateYDegree180();
    const size_t w2 = width_ / 2;
    const size_t h = height_;
    MovePairs(HalfTurnChroma(*this), srcWidthStride_, h, w2, SourceChroma(*this), srcWidthStride_,
              [w2, h](size_t r, size_t p) { return Pair{h - 1 - r, w2 - 1 - p}; });
}

void VixoJpegdSoftDec::RotateYuv422spDegree270() const
{
    RotateYDegree270();
    const size_t w2 = width_ / 2;
    MovePairs(QuarterTurnChroma(*this), rotWidthStride_, width_, height_ / 2, SourceChroma(*this), srcWidthStride_,
              [w2](size_t r, size_t p) { return Pair{2 * p + r % 2, w2 - 1 - r / 2}; });
}

// 4:4:0 likewise: each destination pair takes one of the two source pairs it covers.
void VixoJpegdSoftDec::RotateYuv440spDegree90() const
{
    RotateYDegree90();
    const size_t h2 = height_ / 2;
    MovePairs(QuarterTurnChroma(*this), 2 * static_cast<size_t>(rotWidthStride_), width_ / 2, height_, SourceChroma(*this),
              2 * static_cast<size_t>(srcWidthStride_),
              [h2](size_t r, size_t p) { return Pair{h2 - 1 - p / 2, 2 * r + 1 - p % 2}; });
}

void VixoJpegdSoftDec::RotateYuv440spDegree180() const
{
    RotateYDegree180();
    const size_t w = width_;
    const size_t h2 = height_ / 2;
    MovePairs(HalfTurnChroma(*this), 2 * static_cast<size_t>(srcWidthStride_), h2, w, SourceChroma(*this),
              2 * static_cast<size_t>(srcWidthStride_),
              [w, h2](size_t r, size_t p) { return Pair{h2 - 1 - r, w - 1 - p}; });
}

void VixoJpegdSoftDec::RotateYuv440spDegree270() const
{
    RotateYDegree270();
    const size_t w = width_;
    MovePairs(QuarterTurnChroma(*this), 2 * static_cast<size_t>(rotWidthStride_), width_ / 2, height_, SourceChroma(*this),
              2 * static_cast<size_t>(srcWidthStride_),
              [w](size_t r, size_t p) { return Pair{p / 2, w - 1 - 2 * r - p % 2}; });
}

void VixoJpegdSoftDec::RotateYuv444spDegree90() const
{
    RotateYDegree90();
    const size_t h = height_;
    MovePairs(QuarterTurnChroma(*this), 2 * static_cast<size_t>(rotWidthStride_), width_, h, SourceChroma(*this),
              2 * static_cast<size_t>(srcWidthStride_), [h](size_t r, size_t p) { return Pair{h - 1 - p, r}; });
}

void VixoJpegdSoftDec::RotateYuv444spDegree180() const
{
    RotateYDegree180();
    const size_t w = width_;
    const size_t h = height_;
    MovePairs(HalfTurnChroma(*this), 2 * static_cast<size_t>(srcWidthStride_), h, w, SourceChroma(*this),
              2 * static_cast<size_t>(srcWidthStride_),
              [w, h](size_t r, size_t p) { return Pair{h - 1 - r, w - 1 - p}; });
}

void VixoJpegdSoftDec::RotateYuv444spDegree270() const
{
    RotateYDegree270();
    const size_t w = width_;
    MovePairs(QuarterTurnChroma(*this), 2 * static_cast<size_t>(rotWidthStride_), w, height_, SourceChroma(*this),
              2 * static_cast<size_t>(srcWidthStride_), [w](size_t r, size_t p) { return Pair{p, w - 1 - r}; });
}

void VixoJpegdSoftDec::MirrorYuv(uint32_t width, uint32_t height, uint32_t widthStride, uint32_t heightStride) const
{
    MirrorY(width, height, widthStride, heightStride);
    const vixo::jpegd::ChromaPlane chroma =
        vixo::jpegd::RotationChromaPlane(rotFormat_, width, height, widthStride);
    if (chroma.rows == 0) {
        return;
    }
    uint8_t* uv = rotData_ + static_cast<size_t>(widthStride) * heightStride;
    MirrorUV(uv, static_cast<uint32_t>(chroma.rows), static_cast<uint32_t>(chroma.rowBytes),
             static_cast<uint32_t>(chroma.pitch));
}

void VixoJpegdSoftDec::MirrorY(uint32_t width, uint32_t height, uint32_t widthStride, uint32_t heightStride) const
{
    JPEGD_LOGD("mirror y, width=%u, height=%u, width_stride=%u, height_stride=%u", width, height, widthStride,
               heightStride);
    for (size_t r = 0; r < height; ++r) {
        uint8_t* row = rotData_ + r * widthStride;
        for (size_t k = 0; k < width / 2; ++k) {
            std::swap(row[k], row[width - 1 - k]);
        }
    }
}

void VixoJpegdSoftDec::MirrorUV(uint8_t* uv, uint32_t uvHeight, uint32_t uvWidth, uint32_t uvWidthStride) const
{
    JPEGD_LOGD("mirror uv uvWidth = %u, uvHeight = %u, uvWidthStride = %u.", uvWidth, uvHeight, uvWidthStride);
    if (uvWidth <= 3) {
        return;
    }
    for (size_t r = 0; r < uvHeight; ++r) {
        uint8_t* row = uv + r * uvWidthStride;
        for (size_t k = 0; k < uvWidth / 4; ++k) {
            std::swap(row[2 * k], row[uvWidth - 2 - 2 * k]);
            std::swap(row[2 * k + 1], row[uvWidth - 1 - 2 * k]);
        }
    }
}
