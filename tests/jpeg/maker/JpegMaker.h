#ifndef TESTS_JPEG_MAKER_JPEG_MAKER_H
#define TESTS_JPEG_MAKER_JPEG_MAKER_H

// Test JPEGs made with libjpeg's compression API, and Exif blocks to put in them.

#include <cstdint>
#include <vector>

namespace jpegmaker {

using Bytes = std::vector<uint8_t>;

enum class Sampling { k444, k422, k420, k440, k411, kGrey, kCmyk };

struct Marker {
    int code;  // e.g. 0xE1 for APP1
    Bytes data;
};

struct JpegOptions {
    int width = 16;
    int height = 16;
    Sampling sampling = Sampling::k420;
    int quality = 90;
    bool progressive = false;
    int restartRows = 0;  // restart interval in MCU rows; 0: none
    int jfifMajor = 1;    // JFIF major revision written in APP0
    uint32_t seed = 1;    // varies the picture
    std::vector<Marker> markers;  // written right after the JFIF header
};

// The picture MakeJpeg compresses: rows of width x components bytes.
Bytes Pattern(int width, int height, int components, uint32_t seed);
Bytes MakeJpeg(const JpegOptions& opts);
// A tables-only stream (quantisation and Huffman tables, no frame).
Bytes MakeTablesOnly();

struct ExifEntry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint32_t value;  // SHORT values sit in the field's first two bytes
};

// APP1 data: "Exif\0\0", the TIFF header and IFD0 at ifdOffset (8 = right after the header).
Bytes ExifBlock(bool bigEndian, const std::vector<ExifEntry>& entries, uint32_t ifdOffset = 8);
// APP1 data with IFD0 holding one orientation entry {0x0112, type, count, value}.
Bytes ExifOrientation(uint16_t value, bool bigEndian = false, uint16_t type = 3, uint32_t count = 1);

}  // namespace jpegmaker

#endif
