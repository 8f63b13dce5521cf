// The hand-written marker walk that counts the first scan's Huffman tables, on arbitrary bytes.

#include <cstdlib>
#include <cstring>

#include "jpeg/VixoJpegdSoftDec.h"

namespace {
constexpr uint32_t kUnset = 1000;
constexpr uint32_t kMaxTables = 32;  // 16 DC and 16 AC ids
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VixoJpegdSoftDec dec;
    std::memset(static_cast<void*>(&dec), 0, sizeof(dec));
    dec.inData_ = data;
    dec.inDataLen_ = static_cast<uint32_t>(size);
    dec.huffmanTableCnt_ = kUnset;
    dec.JpegdSoftParseHuffmanCnt();
    if (dec.huffmanTableCnt_ != kUnset && (dec.huffmanTableCnt_ < 2 || dec.huffmanTableCnt_ > kMaxTables)) {
        std::abort();
    }
    return 0;
}
