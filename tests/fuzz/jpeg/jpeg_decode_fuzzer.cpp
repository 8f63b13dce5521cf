// Decode of arbitrary bytes into an output buffer of exactly the size its layout needs, so any
// write past the layout is caught; then the decoded picture turned by an orientation into a
// buffer of exactly the size the turned layout needs (or one byte less, which must be refused).
// The last byte picks the layout and the precision-up flag, the one before it the rotation.

#include <cstdlib>
#include <cstring>
#include <vector>

#include <turbojpeg.h>

#include "OutputLayout.h"
#include "jpeg/VixoJpegdSoftDec.h"

namespace {

constexpr uint64_t kMaxPixels = 1U << 18;  // keeps each run short
constexpr uint32_t kFormats[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 69, 10000};

int TjSubsampling(uint32_t code)
{
    switch (code) {
        case 0:
            return TJSAMP_444;
        case 1:
            return TJSAMP_422;
        case 2:
            return TJSAMP_420;
        case 3:
            return TJSAMP_440;
        case 4:
            return TJSAMP_GRAY;
        default:
            return TJSAMP_411;
    }
}

// The size the header parse reports, or false when it reports none.
bool ParseHeader(VixoJpegdSoftDec& dec)
{
    if (dec.CreateJpegDecompress() != 0) {
        return false;
    }
    const bool ok = dec.JpegdSoftParseHeader() == 0;
    if (ok) {
        dec.JpegdSoftParseOrientation();
        dec.JpegdSoftParseFormat();
    }
    dec.DestroyJpegDecompress();
    return ok;
}

// Turns the decoded picture (its Y plane yWidth x yHeight) by the pick's orientation (low four
// bits, 0 to 9), with output strides a little wider than the turned picture (bits 4 to 6) and,
// when bit 7 is set, a destination one byte short.
void Rotate(const VixoJpegdSoftDec& decoded, std::vector<uint8_t>& picture, uint32_t yWidth, uint32_t yHeight,
            uint8_t pick)
{
    VixoJpegdSoftDec rot;
    std::memset(static_cast<void*>(&rot), 0, sizeof(rot));
    rot.inData_ = picture.data();
    rot.inDataLen_ = static_cast<uint32_t>(picture.size());
    rot.width_ = yWidth;
    rot.height_ = yHeight;
    rot.srcWidthStride_ = decoded.outWidthStride_;
    rot.srcHeightStride_ = decoded.outHeightStride_;
    rot.rotFormat_ = decoded.outFormat_;
    rot.orientation_ = (pick & 0x0F) % 10;
    const bool quarter = rot.orientation_ >= 5;
    rot.rotWidth_ = quarter ? yHeight : yWidth;
    rot.rotHeight_ = quarter ? yWidth : yHeight;
    rot.rotWidthStride_ = rot.rotWidth_ + (pick >> 4) % 4;
    rot.rotHeightStride_ = rot.rotHeight_ + (pick >> 6) % 2;
    size_t extent = picture.size();
    if (quarter) {
        extent = jpegmaker::RotationExtent(rot.rotFormat_, rot.rotWidth_, rot.rotHeight_, rot.rotWidthStride_,
                                           rot.rotHeightStride_);
    } else if (rot.orientation_ != 2) {
        extent = jpegmaker::RotationExtent(rot.rotFormat_, yWidth, yHeight, rot.srcWidthStride_, rot.srcHeightStride_);
    }
    const bool short1 = (pick & 0x80) != 0 && extent > 0;
    std::vector<uint8_t> out(short1 ? extent - 1 : extent);
    rot.rotData_ = out.data();
    rot.rotDataSize_ = static_cast<uint32_t>(out.size());
    const int checked = rot.JpegdSoftRotateCheckLayout();
    const int ret = rot.JpegdSoftRotateProcess();
    bool sound = true;
    if (rot.orientation_ == 0 || rot.orientation_ > 8) {
        sound = ret == -1;
    } else if (rot.orientation_ == 2 && short1) {
        sound = ret != 0;  // the whole-source copy refuses a short destination itself
    } else if (rot.orientation_ != 1) {
        // The process refuses exactly what its check refuses, and always a destination one byte short.
        sound = (checked == 0) == (ret == 0) && !(short1 && ret == 0);
    }
    if (!sound) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    VixoJpegdSoftDec dec;
    std::memset(static_cast<void*>(&dec), 0, sizeof(dec));
    dec.inData_ = data;
    dec.inDataLen_ = static_cast<uint32_t>(size);
    dec.srcSubsampling_ = 5;
    if (!ParseHeader(dec) || static_cast<uint64_t>(dec.width_) * dec.height_ > kMaxPixels) {
        return 0;
    }
    const uint8_t pick = data[size - 1];
    dec.outFormat_ = kFormats[pick % (sizeof(kFormats) / sizeof(kFormats[0]))];
    dec.precisionUp_ = (pick & 0x80) != 0 ? 1 : 0;
    const int subsamp = TjSubsampling(dec.srcSubsampling_);
    dec.planeWidth_ = static_cast<uint32_t>(tjPlaneWidth(0, static_cast<int>(dec.width_), subsamp));
    dec.planeHeight_ = static_cast<uint32_t>(tjPlaneHeight(0, static_cast<int>(dec.height_), subsamp));

    size_t extent = 0;
    uint32_t yWidth = dec.width_;
    uint32_t yHeight = dec.height_;
    if (dec.JpegdSoftDecIsDecodeToRgb()) {
        dec.outWidthStride_ = dec.width_;
        dec.outHeightStride_ = dec.height_;
        extent = 3 * static_cast<size_t>(dec.width_) * dec.height_;
    } else {
        uint8_t padCol = 0;
        uint8_t padRow = 0;
        dec.YdataCalcPrecisionUp(padCol, padRow);
        dec.outWidthStride_ = dec.planeWidth_ + padCol;
        dec.outHeightStride_ = dec.planeHeight_ + padRow;
        yWidth = dec.outWidthStride_;
        yHeight = dec.outHeightStride_;
        const jpegmaker::ChromaRule rule = jpegmaker::ChromaRuleFor(dec.srcSubsampling_, dec.outFormat_,
                                                                    dec.planeWidth_, dec.planeHeight_, padCol, padRow);
        extent = jpegmaker::OutputExtent(rule, dec.srcSubsampling_, dec.outFormat_, dec.outWidthStride_,
                                         dec.outHeightStride_);
    }
    std::vector<uint8_t> out(extent);
    dec.outData_ = out.data();
    if (dec.JpegdSoftDecProcess() == 0 && size >= 2) {
        Rotate(dec, out, yWidth, yHeight, data[size - 2]);
    }
    return 0;
}
