// Header parse, Exif orientation and subsampling code on arbitrary bytes: the kernel's calling order,
// and the orientation and format parses after a failed header parse too, which must refuse.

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
        if (dec.JpegdSoftParseOrientation() != 0 || dec.JpegdSoftParseFormat() != 0) {
            std::abort();
        }
        if (dec.orientation_ < 1 || dec.orientation_ > 8 || (dec.srcSubsampling_ > 5 && dec.srcSubsampling_ != kUnset) ||
            dec.width_ == 0 || dec.height_ == 0) {
            std::abort();
        }
    } else if (dec.JpegdSoftParseOrientation() != -1 || dec.JpegdSoftParseFormat() != -1 ||
               dec.JpegdSoftGetOrientation() != 0 || dec.JpegdSoftParseHeader() != -1 ||
               dec.srcSubsampling_ != kUnset || dec.orientation_ != 1) {
        std::abort();
    }
    dec.DestroyJpegDecompress();
    return 0;
}
