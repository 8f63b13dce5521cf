// Header parse, Exif orientation and subsampling code on arbitrary bytes: the kernel's calling order.

#include <cstdlib>
#include <cstring>

#include "jpeg/VixoJpegdSoftDec.h"

namespace {
constexpr uint32_t kUnset = 100;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VixoJpegdSoftDec dec;
    std::memset(static_cast<void*>(&dec), 0, sizeof(dec));
    dec.inData_ = data;
    dec.inDataLen_ = static_cast<uint32_t>(size);
    dec.srcSubsampling_ = kUnset;
    dec.orientation_ = 1;
    if (dec.CreateJpegDecompress() != 0) {
        std::abort();
    }
    if (dec.JpegdSoftParseHeader() == 0) {
        dec.JpegdSoftParseOrientation();
        dec.JpegdSoftParseFormat();
        if (dec.orientation_ < 1 || dec.orientation_ > 8 || (dec.srcSubsampling_ > 5 && dec.srcSubsampling_ != kUnset) ||
            dec.width_ == 0 || dec.height_ == 0) {
            std::abort();
        }
    }
    dec.DestroyJpegDecompress();
    return 0;
}
