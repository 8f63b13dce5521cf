/*
 * Works out how many bytes a picture occupies and which axis of an untyped tensor holds the
 * channels. The two entry points are independent and keep no state; each writes its answer into
 * the caller's argument. The size road looks up a per-format layout, rounds the dimensions up,
 * multiplies in 64 bits and stores the results only once they fit 32 bits.
 */
#include "framework/VixoTools.h"

#include <cstddef>
#include <string>

#include "framework/VixoLog.h"

namespace Vixo {
namespace {

// Bytes per pixel in a row, and the buffer size as a fraction of row stride times rows.
struct PlaneLayout {
    // Applied after the width is aligned, so alignment counts pixels rather than bytes.
    uint64_t strideFactor;
    uint64_t sizeNumerator;
    uint64_t sizeDenominator;
};

bool LayoutOf(uint32_t format, PlaneLayout& layout)
{
    if (format == 0) {
        layout = {1, 1, 1};
    } else if (format == 1 || format == 2) {
        layout = {1, 3, 2};
    } else if (format == 3 || format == 4 || format == 1000 || format == 1001) {
        layout = {1, 2, 1};
    } else if (format == 5 || format == 6) {
        layout = {1, 3, 1};
    } else if (format >= 7 && format <= 10) {
        layout = {2, 1, 1};
    } else if (format >= 11 && format <= 13) {
        layout = {3, 1, 1};
    } else if ((format >= 14 && format <= 17) || format == 1002) {
        layout = {4, 1, 1};
    } else {
        return false;
    }
    return true;
}

uint64_t Align(uint64_t value, uint64_t alignment)
{
    // The zero test also keeps the division from dividing by zero. Otherwise 100 aligned to 16
    // gives 115 / 16 = 7, times 16 = 112.
    return alignment == 0 ? 0 : (value + alignment - 1) / alignment * alignment;
}

}  // namespace

void ConfigureStrideAndBufferSize(zu_pic_info& pic, uint32_t widthAlign, uint32_t heightAlign)
{
    const uint32_t format = static_cast<uint32_t>(pic.picture_format);
    PlaneLayout layout{};
    if (!LayoutOf(format, layout)) {
        pic.picture_buffer_size = 0;
        return;
    }
    const uint64_t widthStride = Align(pic.picture_width, widthAlign) * layout.strideFactor;
    const uint64_t heightStride = Align(pic.picture_height, heightAlign);
    // Multiplies before dividing so the fraction is not lost: format 1 with stride 112 and 50 rows
    // gives 112 * 50 * 3 / 2 = 8400.
    const uint64_t size = widthStride * heightStride * layout.sizeNumerator / layout.sizeDenominator;
    // Strides are tested on their own because a height of 0 makes the size 0 however wide the row
    // is.
    if (widthStride > VIXO_MAX_UINT32 || heightStride > VIXO_MAX_UINT32 || size > VIXO_MAX_UINT32) {
        VIXO_LOGW("Format %u with width %u and height %u needs %llu bytes, more than a picture can hold.",
                  format, pic.picture_width, pic.picture_height, static_cast<unsigned long long>(size));
        pic.picture_buffer_size = 0;
        return;
    }
    pic.picture_width_stride = static_cast<uint32_t>(widthStride);
    pic.picture_height_stride = static_cast<uint32_t>(heightStride);
    pic.picture_buffer_size = static_cast<uint32_t>(size);
}

bool InferDataFormatND(const kort::Shape& shape, ko::Format& format)
{
    if (format != ko::FORMAT_ND) {
        VIXO_LOGD("only FORMAT_ND need to infer");
        return true;
    }
    const size_t dimNum = shape.GetDimNum();
    if (dimNum != 3 && dimNum != 4) {
        VIXO_REPORT_INVALID_VALUE("dimNum", std::to_string(dimNum), "dims size[%zu] should be 3 or 4", dimNum);
        return false;
    }
    auto isChannel = [](int64_t dim) { return dim == 1 || dim == 3; };
    // The last dimension is tried first and wins a tie: {3, 224, 3} becomes NHWC.
    if (isChannel(shape.GetDim(dimNum - 1))) {
        format = ko::FORMAT_NHWC;
        return true;
    }
    // With four dimensions index 0 is skipped as the batch, so {1, 3, 224, 224} becomes NCHW
    // through index 1.
    if (isChannel(shape.GetDim(dimNum == 3 ? 0 : 1))) {
        format = ko::FORMAT_NCHW;
        return true;
    }
    VIXO_REPORT_INNER_ERR("Do not support to infer this FORMAT_ND");
    return false;
}

}  // namespace Vixo
