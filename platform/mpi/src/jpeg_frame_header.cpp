/*
 * Walks the marker segments of a JPEG stream from its start-of-image marker to the first frame
 * header, and takes the picture size and a format number from there. ReadJpegFrame checks that a
 * segment ends within the data before it looks inside, and steps over those that are not frame
 * headers. FormatOf then maps the sampling factors to the format. No pixel data is decoded.
 */
#include "jpeg_frame_header.h"

namespace mpi_standin {
namespace {

constexpr uint8_t kMarker = 0xFF;
constexpr uint8_t kStartOfImage = 0xD8;
constexpr uint8_t kEndOfImage = 0xD9;
constexpr uint8_t kStartOfScan = 0xDA;

uint32_t Be16(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 8 | p[1];
}

// Frame headers: SOF0 to SOF15 less DHT (C4), JPG (C8) and DAC (CC).
bool IsFrameHeader(uint8_t code)
{
    return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

// Grey, or three components whose chroma pair shares one sampling.
bool FormatOf(const uint8_t* components, uint32_t count, uint32_t& format)
{
    if (count == 1) {
        format = 0;
        return true;
    }
    // A component takes three bytes with its sampling in the second, so bytes 1, 4 and 7 hold the
    // sampling. The high four bits are the horizontal factor and the low four the vertical one.
    if (count != 3 || components[4] != components[7]) {
        return false;
    }
    const uint32_t h0 = components[1] >> 4;
    const uint32_t v0 = components[1] & 0x0F;
    const uint32_t h1 = components[4] >> 4;
    const uint32_t v1 = components[4] & 0x0F;
    // Sampling bytes 0x22, 0x11, 0x11 give h0=2, v0=2, h1=1, v1=1 and so format 1; 0x21 with the
    // same chroma gives format 3.
    if (h0 == 2 * h1 && v0 == 2 * v1) {
        format = 1;
    } else if (h0 == 2 * h1 && v0 == v1) {
        format = 3;
    } else if (h0 == h1 && v0 == v1) {
        format = 5;
    } else if (h0 == h1 && v0 == 2 * v1) {
        format = 1;
    } else {
        return false;
    }
    return true;
}

}  // namespace

bool ReadJpegFrame(const uint8_t* data, size_t size, JpegFrame& frame)
{
    if (data == nullptr || size < 2 || data[0] != kMarker || data[1] != kStartOfImage) {
        return false;
    }
    size_t pos = 2;
    while (pos + 4 <= size) {
        if (data[pos] != kMarker) {
            return false;
        }
        const uint8_t code = data[pos + 1];
        if (code == kMarker) {
            ++pos;  // fill byte
            continue;
        }
        if (code == kStartOfScan || code == kEndOfImage) {
            return false;
        }
        const size_t length = Be16(data + pos + 2);
        // The length counts its own two bytes but not the marker, so 2 is the least it can be and
        // pos + 2 + length is the segment's end.
        if (length < 2 || pos + 2 + length > size) {
            return false;
        }
        const uint8_t* segment = data + pos + 4;
        if (IsFrameHeader(code)) {
            // Precision, height, width, component count, then three bytes per component.
            const uint32_t count = length >= 8 ? segment[5] : 0;
            // The fixed part is 8 bytes with the length field included, so three components need 8
            // + 9 = 17.
            if (length < 8 + 3 * count || count == 0) {
                return false;
            }
            // The size is stored before it is checked, so frame can be partly filled when the
            // result is false.
            frame.height = Be16(segment + 1);
            frame.width = Be16(segment + 3);
            return frame.width != 0 && frame.height != 0 && FormatOf(segment + 6, count, frame.format);
        }
        pos += 2 + length;
    }
    return false;
}

}  // namespace mpi_standin
