// Decompressor life, header parse, Exif orientation and subsampling code.

#include "jpeg/VixoJpegdSoftDec.h"

#include <cstring>
#include <exception>
#include <stdexcept>

#include "jpeg/JpegdLog.h"

namespace {

constexpr int kApp1 = JPEG_APP0 + 1;
constexpr unsigned int kApp1SaveLimit = 0xFFFF;
constexpr uint16_t kBigEndian = 0x4D4D;
constexpr uint16_t kLittleEndian = 0x4949;
constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kTypeShort = 3;
constexpr size_t kExifIdLen = 6;      // "Exif" and two zero bytes
constexpr size_t kTiffHeaderAt = 6;   // byte order and magic; IFD offsets count from here
constexpr size_t kIfdOffsetAt = 10;
constexpr size_t kExifMinLen = 14;
constexpr size_t kIfdEntryLen = 12;
constexpr uint32_t kOrientationLimit = 9;

// Marks, in the decompressor's application field, a record whose header parse failed: libjpeg
// freed the image pool that held the component table and saved markers, so nothing may read them
// until a new decompressor is created.
char g_parseFailed;

void MarkParseFailed(jpeg_decompress_struct& cinfo)
{
    cinfo.client_data = &g_parseFailed;
    cinfo.comp_info = nullptr;
    cinfo.num_components = 0;
    cinfo.marker_list = nullptr;
}

bool ParseFailed(const jpeg_decompress_struct& cinfo)
{
    return cinfo.client_data == &g_parseFailed;
}

// True when the decompressor holds a parsed header; otherwise an error record naming the caller.
bool HasParsedHeader(const jpeg_decompress_struct& cinfo, const char* caller)
{
    if (ParseFailed(cinfo)) {
        JPEGD_LOGE("%s: the header parse failed, nothing of the header can be read.", caller);
        return false;
    }
    if (cinfo.comp_info == nullptr) {
        JPEGD_LOGE("%s: no parsed header, parse the header first.", caller);
        return false;
    }
    return true;
}

// libjpeg's own output routine writes warnings to stderr; the decoder's records go to the log.
void JpegdSoftDecOutputMessage(j_common_ptr cinfo)
{
    char message[JMSG_LENGTH_MAX] = {0};
    (*cinfo->err->format_message)(cinfo, message);
    JPEGD_LOGW("libjpeg message: %s", message);
}

}  // namespace

void JpegdSoftDecErrorExit(j_common_ptr cinfo)
{
    if (cinfo == nullptr) {
        JPEGD_LOGE("cinfo is nullptr\n");
        throw std::runtime_error("cinfo is nullptr\n");
    }
    if (cinfo->err == nullptr) {
        JPEGD_LOGE("cinfo->err is nullptr\n");
        throw std::runtime_error("cinfo->err is nullptr\n");
    }
    char message[JMSG_LENGTH_MAX] = {0};
    (*cinfo->err->format_message)(cinfo, message);
    JPEGD_LOGW("run libjpeg get error : %s\n", message);
    throw std::runtime_error("run libjpeg get error");
}

int VixoJpegdSoftDec::CreateJpegDecompress()
{
    // A new decompressor starts a new life: an earlier failed parse no longer holds.
    cinfo_.client_data = nullptr;
    cinfo_.err = jpeg_std_error(&jerr_);
    jerr_.error_exit = JpegdSoftDecErrorExit;
    jerr_.output_message = JpegdSoftDecOutputMessage;
    try {
        // The macro passes the version and structure size of the headers built against.
        jpeg_create_decompress(&cinfo_);
    } catch (const std::exception&) {
        JPEGD_LOGE("Create jpeg decompress failed.");
        return -1;
    }
    return 0;
}

void VixoJpegdSoftDec::DestroyJpegDecompress()
{
    jpeg_destroy_decompress(&cinfo_);
    // The saved markers and component table lived in the freed pools: a later orientation or
    // format parse then finds nothing instead of reading freed memory.
    cinfo_.marker_list = nullptr;
    cinfo_.comp_info = nullptr;
    cinfo_.num_components = 0;
}

int VixoJpegdSoftDec::JpegdSoftParseHeader()
{
    if (cinfo_.err == nullptr || cinfo_.mem == nullptr) {
        JPEGD_LOGE("Jpeg decompress is not created, can not read the header.");
        return -1;
    }
    if (ParseFailed(cinfo_)) {
        JPEGD_LOGE("A previous header parse failed; create a new decompress to parse again.");
        return -1;
    }
    try {
        jpeg_save_markers(&cinfo_, kApp1, kApp1SaveLimit);
        jpeg_mem_src(&cinfo_, inData_, inDataLen_);
        (void)jpeg_read_header(&cinfo_, TRUE);
    } catch (const std::exception&) {
        JPEGD_LOGW("call libjpeg error, stream len:%u.", inDataLen_);
        // Back to the start state, so the decompressor can be destroyed; the abort frees the
        // component table and markers but leaves their pointers set.
        jpeg_abort_decompress(&cinfo_);
        MarkParseFailed(cinfo_);
        return -1;
    }
    width_ = cinfo_.image_width;
    height_ = cinfo_.image_height;
    return 0;
}

jpeg_saved_marker_ptr VixoJpegdSoftDec::JpegdFindExifMarker(const jpeg_decompress_struct* cinfo) const
{
    if (cinfo == nullptr) {
        return nullptr;
    }
    for (jpeg_saved_marker_ptr marker = cinfo->marker_list; marker != nullptr; marker = marker->next) {
        if (marker->marker == kApp1 && marker->data_length >= kExifIdLen && marker->data != nullptr &&
            std::memcmp(marker->data, "Exif\0\0", kExifIdLen) == 0) {
            return marker;
        }
    }
    return nullptr;
}

uint16_t VixoJpegdSoftDec::GetU16(const uint8_t* data, uint16_t byteOrder) const
{
    if (byteOrder == kBigEndian) {
        return static_cast<uint16_t>((data[0] << 8) | data[1]);
    }
    return static_cast<uint16_t>((data[1] << 8) | data[0]);
}

uint32_t VixoJpegdSoftDec::GetU32(const uint8_t* data, uint16_t byteOrder) const
{
    if (byteOrder == kBigEndian) {
        return (static_cast<uint32_t>(data[0]) << 24) | (static_cast<uint32_t>(data[1]) << 16) |
               (static_cast<uint32_t>(data[2]) << 8) | data[3];
    }
    return (static_cast<uint32_t>(data[3]) << 24) | (static_cast<uint32_t>(data[2]) << 16) |
           (static_cast<uint32_t>(data[1]) << 8) | data[0];
}

uint32_t VixoJpegdSoftDec::JpegdSoftGetOrientation() const
{
    if (!HasParsedHeader(cinfo_, __func__)) {
        return 0;
    }
    jpeg_saved_marker_ptr marker = JpegdFindExifMarker(&cinfo_);
    if (marker == nullptr || marker->data_length < kExifMinLen) {
        return 0;
    }
    const uint8_t* data = marker->data;
    const uint64_t len = marker->data_length;
    static const uint8_t kLittleMagic[4] = {0x49, 0x49, 0x2A, 0x00};
    static const uint8_t kBigMagic[4] = {0x4D, 0x4D, 0x00, 0x2A};
    uint16_t byteOrder;
    if (std::memcmp(data + kTiffHeaderAt, kLittleMagic, sizeof(kLittleMagic)) == 0) {
        byteOrder = kLittleEndian;
    } else if (std::memcmp(data + kTiffHeaderAt, kBigMagic, sizeof(kBigMagic)) == 0) {
        byteOrder = kBigEndian;
    } else {
        return 0;
    }
    const uint64_t ifd = GetU32(data + kIfdOffsetAt, byteOrder);
    if (ifd + kTiffHeaderAt + 2 > len) {
        return 0;
    }
    const uint64_t count = GetU16(data + kTiffHeaderAt + ifd, byteOrder);
    const uint64_t entries = kTiffHeaderAt + ifd + 2;
    if (count == 0 || entries + kIfdEntryLen * count > len) {
        return 0;
    }
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* entry = data + entries + kIfdEntryLen * i;
        if (GetU16(entry, byteOrder) != kOrientationTag) {
            continue;
        }
        if (GetU16(entry + 2, byteOrder) != kTypeShort || GetU32(entry + 4, byteOrder) != 1) {
            return 0;
        }
        const uint32_t value = GetU16(entry + 8, byteOrder);
        return value >= kOrientationLimit ? 0 : value;
    }
    return 0;
}

int VixoJpegdSoftDec::JpegdSoftParseOrientation()
{
    if (!HasParsedHeader(cinfo_, __func__)) {
        return -1;
    }
    orientation_ = JpegdSoftGetOrientation();
    if (orientation_ == 0) {
        JPEGD_LOGD("can't get jpeg orientation value, make it 1");
        orientation_ = 1;
    }
    return 0;
}

int VixoJpegdSoftDec::JpegdSoftParseFormat()
{
    if (!HasParsedHeader(cinfo_, __func__)) {
        return -1;
    }
    const jpeg_component_info* comp = cinfo_.comp_info;
    if (cinfo_.num_components == 1) {
        if (comp[0].h_samp_factor == comp[0].v_samp_factor) {
            srcSubsampling_ = JPEGD_SUBSAMPLING_GREY;
        }
        return 0;
    }
    if (cinfo_.num_components != 3 || comp[1].h_samp_factor != comp[2].h_samp_factor ||
        comp[1].v_samp_factor != comp[2].v_samp_factor) {
        return 0;
    }
    const int h0 = comp[0].h_samp_factor;
    const int v0 = comp[0].v_samp_factor;
    const int h1 = comp[1].h_samp_factor;
    const int v1 = comp[1].v_samp_factor;
    if (h0 == 4 || v0 == 4) {
        srcSubsampling_ = JPEGD_SUBSAMPLING_UNSUPPORTED;
    } else if (h0 == 2 * h1 && v0 == 2 * v1) {
        srcSubsampling_ = JPEGD_SUBSAMPLING_420;
    } else if (h0 == 2 * h1 && v0 == v1) {
        srcSubsampling_ = JPEGD_SUBSAMPLING_422;
    } else if (h0 == h1 && v0 == v1) {
        srcSubsampling_ = JPEGD_SUBSAMPLING_444;
    } else if (h0 == h1 && v0 == 2 * v1) {
        srcSubsampling_ = JPEGD_SUBSAMPLING_440;
    }
    return 0;
}
