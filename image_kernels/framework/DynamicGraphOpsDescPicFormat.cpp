/*
 * Works out how a tensor is laid out as a picture, in two steps that share the pic structure.
 * GetPicWidthHeight reduces the format word to a primary format and a sub-format, looks them up
 * with the data type in g_fmtMap, and reads width, height and strides from the dimensions the row
 * names. ConfigureBufferSize must come after it, because it takes the pixel format and the element
 * strides from pic and replaces the width stride with a byte stride. Sizes are worked out in 64
 * bits and refused when they do not fit the 32-bit fields.
 */
#include "framework/DynamicGraphOpsDesc.h"

#include <map>
#include <string>
#include <tuple>

#include "framework/DynamicGraphOpsDescLog.h"
#include "framework/VixoSqeInfo.h"
#include "framework/VixoTools.h"

// From a tensor's format word, data type and shape to the pixel format, width, height, strides
// and buffer size of its picture.

namespace Vixo {
namespace {

// (key format, sub-format, data type) -> (pixel format, height index, width index); the indices
// are positions in a 4-dimensional shape.
using FmtKey = std::tuple<int32_t, int32_t, int32_t>;
using FmtValue = std::tuple<uint32_t, uint32_t, uint32_t>;

// Each pixel format produced here also has a case in BufferLayoutOf. A new row needs one too:
// without it ConfigureBufferSize succeeds with a buffer size of 0, which CheckTensorHoldsPic
// accepts for any tensor.
const std::map<FmtKey, FmtValue> g_fmtMap = {
    {{0, 0, 4}, {69, 2, 3}},     {{0, 0, 7}, {126, 2, 3}},    {{0, 0, 8}, {128, 2, 3}},
    {{0, 0, 2}, {120, 2, 3}},    {{0, 0, 6}, {122, 2, 3}},    {{0, 0, 3}, {124, 2, 3}},
    {{0, 0, 0}, {1006, 2, 3}},   {{0, 0, 1}, {1004, 2, 3}},   {{0, 0, 27}, {1008, 2, 3}},
    {{1, 0, 4}, {12, 1, 2}},     {{1, 0, 7}, {116, 1, 2}},    {{1, 0, 8}, {118, 1, 2}},
    {{1, 0, 2}, {110, 1, 2}},    {{1, 0, 6}, {112, 1, 2}},    {{1, 0, 3}, {114, 1, 2}},
    {{1, 0, 0}, {1012, 1, 2}},   {{1, 0, 1}, {1010, 1, 2}},   {{1, 0, 27}, {1014, 1, 2}},
    {{45, 1, 4}, {1, 1, 2}},     {{45, 2, 4}, {2, 1, 2}},     {{45, 3, 4}, {3, 1, 2}},
    {{45, 4, 4}, {4, 1, 2}},     {{45, 5, 4}, {1000, 1, 2}},  {{45, 6, 4}, {1001, 1, 2}},
    {{45, 7, 4}, {5, 1, 2}},     {{45, 8, 4}, {6, 1, 2}},     {{45, 11, 4}, {11, 1, 2}},
    {{45, 12, 4}, {58, 1, 2}},   {{45, 13, 4}, {0, 1, 2}},    {{45, 13, 7}, {130, 1, 2}},
    {{45, 13, 8}, {131, 1, 2}},  {{45, 13, 10}, {132, 1, 2}}, {{45, 13, 2}, {133, 1, 2}},
    {{45, 13, 6}, {134, 1, 2}},  {{45, 13, 3}, {135, 1, 2}},  {{45, 13, 9}, {136, 1, 2}},
    {{45, 13, 1}, {137, 1, 2}},  {{45, 13, 0}, {138, 1, 2}},  {{45, 13, 11}, {139, 1, 2}},
    {{45, 13, 27}, {140, 1, 2}}, {{46, 9, 4}, {7, 1, 2}},     {{46, 10, 4}, {9, 1, 2}},
};

// The one sub-format whose rows differ by data type; the other YUV rows exist for type 4 only.
constexpr int32_t kSubFormatAnyType = 13;

// Byte stride and buffer size of a pixel format as multiples of the element stride and of
// element stride times rows.
struct BufferLayout {
    // Pixel format 12 is {3, 3, 1}: three channels share a row, so 100 elements make a 300-byte
    // stride. Pixel format 69 is {1, 3, 1}: the stride stays 100 and three planes follow one
    // another. Both take 15000 bytes at 50 rows.
    uint64_t strideFactor;
    uint64_t sizeNumerator;
    uint64_t sizeDenominator;
};

bool BufferLayoutOf(uint32_t format, BufferLayout& layout)
{
    switch (format) {
        case 0: case 133:
            layout = {1, 1, 1};
            return true;
        // The 3/2 ratio is why a denominator exists: strides of 64 by 48 give 3072 elements and
        // 4608 bytes.
        case 1: case 2:
            layout = {1, 3, 2};
            return true;
        case 3: case 4: case 1000: case 1001:
            layout = {1, 2, 1};
            return true;
        case 5: case 6: case 69: case 120:
            layout = {1, 3, 1};
            return true;
        case 7: case 9: case 130: case 134: case 137: case 140:
            layout = {2, 2, 1};
            return true;
        case 11: case 12: case 58: case 110:
            layout = {3, 3, 1};
            return true;
        case 122: case 126: case 1004: case 1008:
            layout = {2, 6, 1};
            return true;
        case 124: case 128: case 1006:
            layout = {4, 12, 1};
            return true;
        case 112: case 116: case 1010: case 1014:
            layout = {6, 6, 1};
            return true;
        case 114: case 118: case 1012:
            layout = {12, 12, 1};
            return true;
        case 131: case 135: case 138:
            layout = {4, 4, 1};
            return true;
        case 132: case 136: case 139:
            layout = {8, 8, 1};
            return true;
        default:
            return false;
    }
}

// A picture dimension must be a positive 32-bit count.
bool CheckPicDim(const char* shapeName, uint32_t idx, int64_t dim)
{
    // Refuses 0 and negative dimensions, and lets GetPicWidthHeight cast the accepted ones to
    // uint32_t without loss.
    if (dim >= 1 && static_cast<uint64_t>(dim) <= VIXO_MAX_UINT32) {
        return true;
    }
    VIXO_REPORT_INVALID_VALUE(shapeName, std::to_string(dim),
                              "The %s dimension %u is %lld, should be in [1, 4294967295].\n", shapeName, idx,
                              static_cast<long long>(dim));
    return false;
}

}  // namespace

uint32_t DynamicGraphOpsDesc::GetPicWidthHeight(zu_imc_pic_info& pic, const kort::StorageShape* shape,
                                                ko::Format format, ko::DataType dataType)
{
    // The origin shape gives the picture's width and height, the storage shape its strides. A
    // storage width of 656 for an origin width of 640 describes rows with 16 elements of padding.
    const kort::Shape& storage = shape->GetStorageShape();
    const kort::Shape& origin = shape->GetOriginShape();
    const int32_t koFmt = static_cast<int32_t>(format);
    ko::Format primary = PrimaryFormat(format);
    // An unsettled FORMAT_ND stays 2 and is refused below.
    (void)InferDataFormatND(storage, primary);
    const int32_t picPriFmt = static_cast<int32_t>(primary);
    // Stays 0 for NCHW and NHWC, matching the middle key of their rows.
    int32_t picSubFmt = 0;
    int32_t picDataType = static_cast<int32_t>(dataType);
    if (picPriFmt == ko::FORMAT_YUV || picPriFmt == ko::FORMAT_YUV_A) {
        // The sub-format sits in bits 8 to 23 of the format word: for 301, which is 256 + 45, the
        // result is 1.
        picSubFmt = static_cast<int32_t>((static_cast<uint32_t>(koFmt) >> 8) & 0xFFFFU);
        // These sub-formats fix the sample type themselves, so the tensor's own data type is left
        // out of the key.
        if (picSubFmt != kSubFormatAnyType) {
            picDataType = ko::DT_UINT8;
        }
    } else if (picPriFmt != ko::FORMAT_NCHW && picPriFmt != ko::FORMAT_NHWC) {
        VIXO_REPORT_INVALID_VALUE("KoPicPriFmt", std::to_string(picPriFmt), "KoPicPriFmt: %d not supported yet.",
                                  picPriFmt);
        return VIXO_FAILED;
    }

    const size_t dimNum = storage.GetDimNum();
    if (dimNum != 3 && dimNum != 4) {
        VIXO_REPORT_INVALID_VALUE("dimNum", std::to_string(dimNum), "dimNum: %u should be 3 or 4.\n",
                                  static_cast<uint32_t>(dimNum));
        return VIXO_FAILED;
    }

    // Rows of the second YUV primary are its own where it has them, the first primary's otherwise.
    auto row = g_fmtMap.find(FmtKey{picPriFmt, picSubFmt, picDataType});
    // Sub-format 1 with type 4, for example, has no row under 46 but has one under 45, giving
    // pixel format 1.
    if (row == g_fmtMap.end() && picPriFmt == ko::FORMAT_YUV_A) {
        row = g_fmtMap.find(FmtKey{ko::FORMAT_YUV, picSubFmt, picDataType});
    }
    if (row == g_fmtMap.end()) {
        VIXO_REPORT_INVALID_VALUE("koFmt", std::to_string(koFmt),
                                  "pic format not support koFmt: %d, picPriFmt: %d, picSubFmt: %d, picDataType: %d.\n",
                                  koFmt, picPriFmt, picSubFmt, picDataType);
        return VIXO_FAILED;
    }
    uint32_t pixelFormat = 0;
    uint32_t heightIdx = 0;
    uint32_t widthIdx = 0;
    std::tie(pixelFormat, heightIdx, widthIdx) = row->second;
    // A 3-dimensional shape has no leading batch dimension, so the positions move down by one:
    // NCHW height and width go from 2 and 3 to 1 and 2, NHWC from 1 and 2 to 0 and 1. The smallest
    // index in the table is 1, so neither can wrap below 0.
    if (dimNum == 3) {
        --heightIdx;
        --widthIdx;
    }
    // Only the origin shape needs this bound. The storage rank is already known to be 3 or 4 and
    // the indices were fitted to it, but the origin may have fewer dimensions.
    const uint32_t lastIdx = heightIdx > widthIdx ? heightIdx : widthIdx;
    if (origin.GetDimNum() <= lastIdx) {
        VIXO_REPORT_INVALID_VALUE("originDimNum", std::to_string(origin.GetDimNum()),
                                  "origin dimNum: %zu cannot hold dimension %u.\n", origin.GetDimNum(), lastIdx);
        return VIXO_FAILED;
    }
    if (!CheckPicDim("origin shape", widthIdx, origin.GetDim(widthIdx)) ||
        !CheckPicDim("origin shape", heightIdx, origin.GetDim(heightIdx)) ||
        !CheckPicDim("storage shape", widthIdx, storage.GetDim(widthIdx)) ||
        !CheckPicDim("storage shape", heightIdx, storage.GetDim(heightIdx))) {
        return VIXO_FAILED;
    }

    // Nothing is written to pic until all checks have passed, so a refused tensor leaves it as it
    // was.
    pic.picture_format = static_cast<zu_pixel_format>(pixelFormat);
    pic.picture_width = static_cast<uint32_t>(origin.GetDim(widthIdx));
    pic.picture_height = static_cast<uint32_t>(origin.GetDim(heightIdx));
    pic.picture_width_stride = static_cast<uint32_t>(storage.GetDim(widthIdx));
    pic.picture_height_stride = static_cast<uint32_t>(storage.GetDim(heightIdx));
    VIXO_LOGD("pic koFmt: %d, picPriFmt: %d, picSubFmt: %d, picDataType: %d, .\n", koFmt, picPriFmt, picSubFmt,
              picDataType);
    VIXO_LOGD("Get pic format: %d  w: %u w_stride: %u, h: %u h_stride: %u\n", static_cast<int32_t>(pixelFormat),
              pic.picture_width, pic.picture_width_stride, pic.picture_height, pic.picture_height_stride);
    return 0;
}

// Call it once for each GetPicWidthHeight: the width stride is scaled in place, so a second run on
// pixel format 12 would turn 100 into 300 and then 900.
uint32_t DynamicGraphOpsDesc::ConfigureBufferSize(zu_imc_pic_info& pic)
{
    const uint32_t format = static_cast<uint32_t>(pic.picture_format);
    BufferLayout layout{};
    if (!BufferLayoutOf(format, layout)) {
        pic.picture_buffer_size = 0;
        VIXO_LOGD("Format is %u when ConfigureBufferSize", format);
        return 0;
    }
    // Widened before multiplying, since two 32-bit strides can exceed 32 bits: 65536 by 65536 is
    // already 4294967296.
    const uint64_t elements = static_cast<uint64_t>(pic.picture_width_stride) * pic.picture_height_stride;
    const uint64_t widthStride = static_cast<uint64_t>(pic.picture_width_stride) * layout.strideFactor;
    const uint64_t size = elements * layout.sizeNumerator / layout.sizeDenominator;
    // Tested before either field is stored, so a refused picture keeps its element stride.
    if (widthStride > VIXO_MAX_UINT32 || size > VIXO_MAX_UINT32) {
        VIXO_REPORT_INVALID_VALUE("picture_buffer_size", std::to_string(size),
                                  "Pic of format %u, width stride %u and height stride %u needs %llu bytes, more "
                                  "than 4294967295.\n",
                                  format, pic.picture_width_stride, pic.picture_height_stride,
                                  static_cast<unsigned long long>(size));
        return VIXO_FAILED;
    }
    pic.picture_width_stride = static_cast<uint32_t>(widthStride);
    pic.picture_buffer_size = static_cast<uint32_t>(size);
    return 0;
}

}  // namespace Vixo
