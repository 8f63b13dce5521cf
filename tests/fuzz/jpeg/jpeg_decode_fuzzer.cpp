// Decode of arbitrary bytes into an output buffer of exactly the size its layout needs, so any
// write past the layout is caught. The last byte picks the layout and the precision-up flag.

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
        const jpegmaker::ChromaRule rule = jpegmaker::ChromaRuleFor(dec.srcSubsampling_, dec.outFormat_,
                                                                    dec.planeWidth_, dec.planeHeight_, padCol, padRow);
        extent = jpegmaker::OutputExtent(rule, dec.srcSubsampling_, dec.outFormat_, dec.outWidthStride_,
                                         dec.outHeightStride_);
    }
    std::vector<uint8_t> out(extent);
    dec.outData_ = out.data();
    (void)dec.JpegdSoftDecProcess();
    return 0;
}
