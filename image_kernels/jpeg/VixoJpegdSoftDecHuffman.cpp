// Counts the Huffman tables that the first scan uses, by walking the stream's markers by hand.

#include "jpeg/VixoJpegdSoftDec.h"

#include "jpeg/JpegdLog.h"

namespace {

constexpr uint8_t kMarkerPrefix = 0xFF;
constexpr uint8_t kSoi = 0xD8;
constexpr uint8_t kEoi = 0xD9;
constexpr uint8_t kSos = 0xDA;
constexpr uint8_t kStuffed = 0x00;
constexpr uint32_t kMaxScanComponents = 4;

uint32_t ReadBigEndian16(const uint8_t* data)
{
    return (static_cast<uint32_t>(data[0]) << 8) | data[1];
}

uint32_t CountBits(uint32_t mask)
{
    uint32_t count = 0;
    for (; mask != 0; mask &= mask - 1) {
        ++count;
    }
    return count;
}

}  // namespace

void VixoJpegdSoftDec::JpegdSoftParseHuffmanCnt()
{
    uint32_t pos = 0;
    while (pos < inDataLen_) {
        if (inData_[pos] == kMarkerPrefix) {
            // Fill bytes: any run of 0xFF before the marker code.
            while (pos < inDataLen_ && inData_[pos] == kMarkerPrefix) {
                ++pos;
            }
            if (pos >= inDataLen_) {
                return;
            }
            if (JpegdSoftManualParseMarkers(inData_[pos], pos)) {
                return;
            }
        }
        ++pos;
    }
}

bool VixoJpegdSoftDec::JpegdSoftManualParseMarkers(uint8_t marker, uint32_t& pos)
{
    JPEGD_LOGD("Marker type:%#x", marker);
    if (marker == kSoi || marker == kStuffed) {
        return false;
    }
    if (marker == kEoi) {
        return true;
    }
    if (marker == kSos) {
        (void)JpegdSoftManualParseSOS(pos);
        return true;
    }
    if (static_cast<uint64_t>(pos) + 2 < inDataLen_) {
        // The length counts its own two bytes: the walk resumes right after the segment. A
        // segment reaching past the end puts the walk on the last byte, so it ends there.
        const uint64_t next = static_cast<uint64_t>(pos) + ReadBigEndian16(inData_ + pos + 1);
        pos = next < inDataLen_ ? static_cast<uint32_t>(next) : inDataLen_ - 1;
    }
    return false;
}

int VixoJpegdSoftDec::JpegdSoftManualParseSOS(uint32_t pos)
{
    if (static_cast<uint64_t>(pos) + 2 >= inDataLen_) {
        JPEGD_LOGW("SOS location:%u too close to the stream end:%u.", pos, inDataLen_);
        return -1;
    }
    const uint32_t len = ReadBigEndian16(inData_ + pos + 1);
    if (len <= 2) {
        return 0;
    }
    if (static_cast<uint64_t>(pos) + len >= inDataLen_) {
        JPEGD_LOGW("JPEG SOS length:%u + current location:%u out of memory[0, %u).", len, pos, inDataLen_);
        return -1;
    }
    const uint32_t components = inData_[pos + 3];
    if (components < 1 || components > kMaxScanComponents || len != 2 * (components + 3)) {
        JPEGD_LOGW("componentNum:%u invalid or sos length:%u invalid", components, len);
        return -1;
    }
    if (components == 1) {
        return 0;
    }
    uint32_t dcTables = 0;  // one bit per table id (ids are four bits)
    uint32_t acTables = 0;
    for (uint32_t i = 0; i < components; ++i) {
        const uint8_t selector = inData_[pos + 4 + 2 * i];
        const uint8_t tables = inData_[pos + 5 + 2 * i];
        const uint32_t dc = tables >> 4;
        const uint32_t ac = tables & 0x0F;
        dcTables |= 1U << dc;
        acTables |= 1U << ac;
        JPEGD_LOGI("Component:%u using dc huffman:%u ac huffman:%u", selector, dc, ac);
    }
    huffmanTableCnt_ = CountBits(dcTables) + CountBits(acTables);
    return 0;
}
