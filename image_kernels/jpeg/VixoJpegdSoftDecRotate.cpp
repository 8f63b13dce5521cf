// Rotation by 90, 180 and 270 degrees and mirroring of decoded pictures by their Exif orientation.
// JpegdSoftRotateProcess checks both pictures first, so the loops below stay inside them.

#include "jpeg/VixoJpegdSoftDec.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "cbnd/cbnd.h"
#include "jpeg/JpegdLayout.h"
#include "jpeg/JpegdLog.h"

namespace {

struct Pair {
    size_t row;
    size_t index;
};

// Side of the square tiles the quarter turns walk in: they read the source down its columns, and a
// tile keeps the rows it reads (and the rows it writes) in the cache.
constexpr size_t kTile = 64;

// 8-byte words as lanes in address order from the low end, whatever the byte order.
uint64_t LoadLanes(const uint8_t* p)
{
    uint64_t word;
    std::memcpy(&word, p, sizeof(word));
    return __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? word : __builtin_bswap64(word);
}

void StoreLanes(uint8_t* p, uint64_t word)
{
    word = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? word : __builtin_bswap64(word);
    std::memcpy(p, &word, sizeof(word));
}

// Exchanges the upper runs of `shift` bits of a with the lower runs of b, run pair by run pair.
void ExchangeRuns(uint64_t& a, uint64_t& b, unsigned shift, uint64_t lowRuns)
{
    const uint64_t t = ((a >> shift) ^ b) & lowRuns;
    b ^= t;
    a ^= t << shift;
}

// Transposes a square of 8 / Bytes words of 8 / Bytes elements: lane l of word k goes to lane k of
// word l, by exchanging ever larger sub-squares.
template <size_t Bytes>
void TransposeLanes(uint64_t (&w)[8 / Bytes]);

template <>
void TransposeLanes<1>(uint64_t (&w)[8])
{
    constexpr uint64_t kBytes = 0x00FF00FF00FF00FFULL;
    constexpr uint64_t kHalves = 0x0000FFFF0000FFFFULL;
    constexpr uint64_t kWords = 0x00000000FFFFFFFFULL;
    ExchangeRuns(w[0], w[1], 8, kBytes);
    ExchangeRuns(w[2], w[3], 8, kBytes);
    ExchangeRuns(w[4], w[5], 8, kBytes);
    ExchangeRuns(w[6], w[7], 8, kBytes);
    ExchangeRuns(w[0], w[2], 16, kHalves);
    ExchangeRuns(w[1], w[3], 16, kHalves);
    ExchangeRuns(w[4], w[6], 16, kHalves);
    ExchangeRuns(w[5], w[7], 16, kHalves);
    ExchangeRuns(w[0], w[4], 32, kWords);
    ExchangeRuns(w[1], w[5], 32, kWords);
    ExchangeRuns(w[2], w[6], 32, kWords);
    ExchangeRuns(w[3], w[7], 32, kWords);
}

template <>
void TransposeLanes<2>(uint64_t (&w)[4])
{
    constexpr uint64_t kHalves = 0x0000FFFF0000FFFFULL;
    constexpr uint64_t kWords = 0x00000000FFFFFFFFULL;
    ExchangeRuns(w[0], w[1], 16, kHalves);
    ExchangeRuns(w[2], w[3], 16, kHalves);
    ExchangeRuns(w[0], w[2], 32, kWords);
    ExchangeRuns(w[1], w[3], 32, kWords);
}

// A quarter turn as a transpose with signed row steps: destination element (i, j), at byte
// dstOrigin + i * dstStep + Bytes * j, takes source element (j, i), at srcOrigin + j * srcStep +
// Bytes * i. Kept as offsets so that no pointer is formed past either end of a picture. Passed by
// value: a copy of its own is what lets the compiler keep it in registers across the byte stores,
// which may alias anything in memory.
struct Transpose {
    uint8_t* dst;
    ptrdiff_t dstOrigin;
    ptrdiff_t dstStep;
    const uint8_t* src;
    ptrdiff_t srcOrigin;
    ptrdiff_t srcStep;
};

// Destination rows i0 to i1, elements j0 to j1, one element at a time.
template <size_t Bytes>
void TransposeElements(const Transpose t, size_t i0, size_t i1, size_t j0, size_t j1)
{
    for (size_t i = i0; i < i1; ++i) {
        ptrdiff_t to = t.dstOrigin + static_cast<ptrdiff_t>(i) * t.dstStep + static_cast<ptrdiff_t>(Bytes * j0);
        ptrdiff_t from = t.srcOrigin + static_cast<ptrdiff_t>(j0) * t.srcStep + static_cast<ptrdiff_t>(Bytes * i);
        for (size_t j = j0; j < j1; ++j, to += Bytes, from += t.srcStep) {
            std::memcpy(t.dst + to, t.src + from, Bytes);
        }
    }
}

// The square of one word's elements on each side whose first destination element is (i, j): a word
// from each of its source rows, transposed in registers, a word into each destination row.
template <size_t Bytes>
void TransposeSquare(const Transpose t, size_t i, size_t j)
{
    constexpr size_t kSide = 8 / Bytes;
    const ptrdiff_t from = t.srcOrigin + static_cast<ptrdiff_t>(j) * t.srcStep + static_cast<ptrdiff_t>(Bytes * i);
    const ptrdiff_t to = t.dstOrigin + static_cast<ptrdiff_t>(i) * t.dstStep + static_cast<ptrdiff_t>(Bytes * j);
    // Unrolled, so that the words stay in registers.
    uint64_t w[kSide];
#pragma GCC unroll 8
    for (size_t k = 0; k < kSide; ++k) {
        w[k] = LoadLanes(t.src + from + static_cast<ptrdiff_t>(k) * t.srcStep);
    }
    TransposeLanes<Bytes>(w);
#pragma GCC unroll 8
    for (size_t k = 0; k < kSide; ++k) {
        StoreLanes(t.dst + to + static_cast<ptrdiff_t>(k) * t.dstStep, w[k]);
    }
}

// rows x cols destination elements, tile by tile; in a tile, squares, then the elements of its
// edges that no square covers.
template <size_t Bytes>
void RunTranspose(const Transpose t, size_t rows, size_t cols)
{
    constexpr size_t kSide = 8 / Bytes;
    for (size_t r0 = 0; r0 < rows; r0 += kTile) {
        const size_t r1 = std::min(rows, r0 + kTile);
        for (size_t c0 = 0; c0 < cols; c0 += kTile) {
            const size_t c1 = std::min(cols, c0 + kTile);
            const size_t cSquares = c0 + (c1 - c0) / kSide * kSide;
            size_t r = r0;
            for (; r + kSide <= r1; r += kSide) {
                for (size_t c = c0; c < cSquares; c += kSide) {
                    TransposeSquare<Bytes>(t, r, c);
                }
                TransposeElements<Bytes>(t, r, r + kSide, cSquares, c1);
            }
            TransposeElements<Bytes>(t, r, r1, c0, c1);
        }
    }
}

// A quarter turn into rows x cols elements of Bytes each (the Y plane or chroma pairs), from a
// picture of cols rows of rows elements: destination (r, c) takes source (cols - 1 - c, r) when
// clockwise (90 degrees), else (c, rows - 1 - r) (270 degrees). Either is a transpose, the first
// with the source's rows taken from the last, the second with the destination's.
template <size_t Bytes>
void TurnQuarter(uint8_t* dst, size_t dstPitch, size_t rows, size_t cols, const uint8_t* src, size_t srcPitch,
                 bool clockwise)
{
    const ptrdiff_t dp = static_cast<ptrdiff_t>(dstPitch);
    const ptrdiff_t sp = static_cast<ptrdiff_t>(srcPitch);
    RunTranspose<Bytes>(clockwise ? Transpose{dst, 0, dp, src, static_cast<ptrdiff_t>(cols - 1) * sp, -sp}
                                  : Transpose{dst, static_cast<ptrdiff_t>(rows - 1) * dp, -dp, src, 0, sp},
                        rows, cols);
}

// A quarter turn whose source element map(r, c) is not one column walk (4:4:0 keeps its layout, so
// neighbouring pairs of a destination row come from alternating source pairs), element by element.
template <size_t Bytes, typename Map>
void MapElements(uint8_t* dst, size_t dstPitch, size_t rows, size_t cols, const uint8_t* src, size_t srcPitch,
                 Map map)
{
    for (size_t r0 = 0; r0 < rows; r0 += kTile) {
        const size_t r1 = std::min(rows, r0 + kTile);
        for (size_t c0 = 0; c0 < cols; c0 += kTile) {
            const size_t c1 = std::min(cols, c0 + kTile);
            for (size_t r = r0; r < r1; ++r) {
                uint8_t* out = dst + r * dstPitch;
                for (size_t c = c0; c < c1; ++c) {
                    const Pair from = map(r, c);
                    std::memcpy(out + Bytes * c, src + from.row * srcPitch + Bytes * from.index, Bytes);
                }
            }
        }
    }
}

// A half turn of a rows x cols plane in every layout: destination (r, c) takes source
// (rows - 1 - r, cols - 1 - c), so whole rows are read back to front.
template <size_t Bytes>
void ReverseRows(uint8_t* dst, size_t dstPitch, size_t rows, size_t cols, const uint8_t* src, size_t srcPitch)
{
    for (size_t r = 0; r < rows; ++r) {
        uint8_t* out = dst + r * dstPitch;
        const uint8_t* in = src + (rows - 1 - r) * srcPitch;
        for (size_t c = 0; c < cols; ++c) {
            std::memcpy(out + Bytes * c, in + Bytes * (cols - 1 - c), Bytes);
        }
    }
}

// Turns round the order of the Bytes-wide elements of an 8-byte word, in either byte order.
template <size_t Bytes>
uint64_t ReverseElements(uint64_t word);

template <>
uint64_t ReverseElements<1>(uint64_t word)
{
    return __builtin_bswap64(word);
}

template <>
uint64_t ReverseElements<2>(uint64_t word)
{
    constexpr uint64_t kEvenHalves = 0x0000FFFF0000FFFFULL;
    word = (word << 32) | (word >> 32);
    return ((word & kEvenHalves) << 16) | ((word >> 16) & kEvenHalves);
}

// Mirrors a row in place: element k (Bytes wide, from the front) is exchanged with the element
// that ends Bytes * k before byte `end`, for k < count. Eight bytes from each end at a time while
// both words hold only exchanged elements, since the element-wise exchange costs more than the
// rotation before it; the remainder one element at a time.
template <size_t Bytes>
void SwapEnds(uint8_t* row, size_t end, size_t count)
{
    constexpr size_t kWord = sizeof(uint64_t);
    size_t front = 0;
    for (; front + kWord <= Bytes * count; front += kWord) {
        uint64_t head;
        uint64_t tail;
        std::memcpy(&head, row + front, kWord);
        std::memcpy(&tail, row + end - front - kWord, kWord);
        head = ReverseElements<Bytes>(head);
        tail = ReverseElements<Bytes>(tail);
        std::memcpy(row + front, &tail, kWord);
        std::memcpy(row + end - front - kWord, &head, kWord);
    }
    for (size_t k = front / Bytes; k < count; ++k) {
        std::swap_ranges(row + Bytes * k, row + Bytes * (k + 1), row + end - Bytes * (k + 1));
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

// The picture a mirror works on: the copy (orientation 2) and the half turn (4) wrote in the
// source's geometry, the quarter turns in the rotation output's.
struct MirrorGeometry {
    uint32_t width;
    uint32_t height;
    uint32_t widthStride;
    uint32_t heightStride;
};

MirrorGeometry MirrorGeometryOf(const VixoJpegdSoftDec& dec)
{
    if (dec.orientation_ == 2 || dec.orientation_ == 4) {
        return {dec.width_, dec.height_, dec.srcWidthStride_, dec.srcHeightStride_};
    }
    return {dec.rotWidth_, dec.rotHeight_, dec.rotWidthStride_, dec.rotHeightStride_};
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
            MirrorYuv();
            break;
        }
        case 3:
            RotateDegree180ByYuvFormat();
            break;
        case 4:
            RotateDegree180ByYuvFormat();
            MirrorYuv();
            break;
        case 5:
            RotateDegree90ByYuvFormat();
            MirrorYuv();
            break;
        case 6:
            RotateDegree90ByYuvFormat();
            break;
        case 7:
            RotateDegree270ByYuvFormat();
            MirrorYuv();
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
    TurnQuarter<1>(rotData_, rotWidthStride_, width_, height_, inData_, srcWidthStride_, true);
}

void VixoJpegdSoftDec::RotateYDegree180() const
{
    ReverseRows<1>(rotData_, srcWidthStride_, height_, width_, inData_, srcWidthStride_);
}

void VixoJpegdSoftDec::RotateYDegree270() const
{
    TurnQuarter<1>(rotData_, rotWidthStride_, width_, height_, inData_, srcWidthStride_, false);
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
    TurnQuarter<2>(QuarterTurnChroma(*this), rotWidthStride_, width_ / 2, height_ / 2, SourceChroma(*this),
                   srcWidthStride_, true);
}

void VixoJpegdSoftDec::RotateYuv420spDegree180() const
{
    RotateYDegree180();
    ReverseRows<2>(HalfTurnChroma(*this), srcWidthStride_, height_ / 2, width_ / 2, SourceChroma(*this),
                   srcWidthStride_);
}

void VixoJpegdSoftDec::RotateYuv420spDegree270() const
{
    RotateYDegree270();
    TurnQuarter<2>(QuarterTurnChroma(*this), rotWidthStride_, width_ / 2, height_ / 2, SourceChroma(*this),
                   srcWidthStride_, false);
}

// 4:2:2 keeps its layout after a quarter turn: a destination row of pairs reads every other source
// row, the odd or the even ones by its own parity. So the destination rows of one parity, two
// strides apart, are a quarter turn of the source rows of one parity: at 90 degrees the even rows
// take the odd ones, at 270 the even ones.
void VixoJpegdSoftDec::RotateYuv422spDegree90() const
{
    RotateYDegree90();
    const size_t ds = rotWidthStride_;
    const size_t ss = srcWidthStride_;
    for (size_t parity = 0; parity < 2; ++parity) {
        TurnQuarter<2>(QuarterTurnChroma(*this) + parity * ds, 2 * ds, width_ / 2, height_ / 2,
                       SourceChroma(*this) + (1 - parity) * ss, 2 * ss, true);
    }
}

void VixoJpegdSoftDec::RotateYuv422spDegree180() const
{
    RotateYDegree180();
    ReverseRows<2>(HalfTurnChroma(*this), srcWidthStride_, height_, width_ / 2, SourceChroma(*this),
                   srcWidthStride_);
}

void VixoJpegdSoftDec::RotateYuv422spDegree270() const
{
    RotateYDegree270();
    const size_t ds = rotWidthStride_;
    const size_t ss = srcWidthStride_;
    for (size_t parity = 0; parity < 2; ++parity) {
        TurnQuarter<2>(QuarterTurnChroma(*this) + parity * ds, 2 * ds, width_ / 2, height_ / 2,
                       SourceChroma(*this) + parity * ss, 2 * ss, false);
    }
}

// 4:4:0 likewise: each destination pair takes one of the two source pairs it covers.
void VixoJpegdSoftDec::RotateYuv440spDegree90() const
{
    RotateYDegree90();
    const size_t h2 = height_ / 2;
    MapElements<2>(QuarterTurnChroma(*this), 2 * static_cast<size_t>(rotWidthStride_), width_ / 2, height_,
                   SourceChroma(*this), 2 * static_cast<size_t>(srcWidthStride_), [h2](size_t r, size_t p) {
                       return Pair{h2 - 1 - p / 2, 2 * r + 1 - p % 2};
                   });
}

void VixoJpegdSoftDec::RotateYuv440spDegree180() const
{
    RotateYDegree180();
    ReverseRows<2>(HalfTurnChroma(*this), 2 * static_cast<size_t>(srcWidthStride_), height_ / 2, width_,
                   SourceChroma(*this), 2 * static_cast<size_t>(srcWidthStride_));
}

void VixoJpegdSoftDec::RotateYuv440spDegree270() const
{
    RotateYDegree270();
    const size_t w = width_;
    MapElements<2>(QuarterTurnChroma(*this), 2 * static_cast<size_t>(rotWidthStride_), width_ / 2, height_,
                   SourceChroma(*this), 2 * static_cast<size_t>(srcWidthStride_), [w](size_t r, size_t p) {
                       return Pair{p / 2, w - 1 - 2 * r - p % 2};
                   });
}

void VixoJpegdSoftDec::RotateYuv444spDegree90() const
{
    RotateYDegree90();
    TurnQuarter<2>(QuarterTurnChroma(*this), 2 * static_cast<size_t>(rotWidthStride_), width_, height_,
                   SourceChroma(*this), 2 * static_cast<size_t>(srcWidthStride_), true);
}

void VixoJpegdSoftDec::RotateYuv444spDegree180() const
{
    RotateYDegree180();
    ReverseRows<2>(HalfTurnChroma(*this), 2 * static_cast<size_t>(srcWidthStride_), height_, width_,
                   SourceChroma(*this), 2 * static_cast<size_t>(srcWidthStride_));
}

void VixoJpegdSoftDec::RotateYuv444spDegree270() const
{
    RotateYDegree270();
    TurnQuarter<2>(QuarterTurnChroma(*this), 2 * static_cast<size_t>(rotWidthStride_), width_, height_,
                   SourceChroma(*this), 2 * static_cast<size_t>(srcWidthStride_), false);
}

void VixoJpegdSoftDec::MirrorYuv() const
{
    MirrorY();
    if (rotFormat_ == JPEGD_FORMAT_Y) {
        return;
    }
    if (rotFormat_ > JPEGD_FORMAT_YUV444_VU) {
        JPEGD_LOGE("in MirrorYuv, not support format %d.", static_cast<int>(rotFormat_));
        MirrorUV(0, 0, 0);
        return;
    }
    const MirrorGeometry g = MirrorGeometryOf(*this);
    const vixo::jpegd::ChromaPlane chroma = vixo::jpegd::RotationChromaPlane(rotFormat_, g.width, g.height,
                                                                             g.widthStride);
    MirrorUV(static_cast<uint32_t>(chroma.rows), static_cast<uint32_t>(chroma.rowBytes),
             static_cast<uint32_t>(chroma.pitch));
}

void VixoJpegdSoftDec::MirrorY() const
{
    const MirrorGeometry g = MirrorGeometryOf(*this);
    JPEGD_LOGD("mirror y, width=%u, height=%u, width_stride=%u, height_stride=%u", g.width, g.height, g.widthStride,
               g.heightStride);
    for (size_t r = 0; r < g.height; ++r) {
        SwapEnds<1>(rotData_ + r * g.widthStride, g.width, g.width / 2);
    }
}

void VixoJpegdSoftDec::MirrorUV(uint32_t uvHeight, uint32_t uvWidth, uint32_t uvWidthStride) const
{
    JPEGD_LOGD("mirror uv uvWidth = %u, uvHeight = %u, uvWidthStride = %u.", uvWidth, uvHeight, uvWidthStride);
    if (uvWidth <= 3) {
        return;
    }
    const MirrorGeometry g = MirrorGeometryOf(*this);
    uint8_t* uv = rotData_ + static_cast<size_t>(g.widthStride) * g.heightStride;
    for (size_t r = 0; r < uvHeight; ++r) {
        SwapEnds<2>(uv + r * uvWidthStride, uvWidth, uvWidth / 4);
    }
}
