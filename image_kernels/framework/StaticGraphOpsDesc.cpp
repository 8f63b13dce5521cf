/*
 * Describes input 0 and output 0 of an op as pictures, from the op description and a flat list of
 * io addresses. GetSrcPicInfo and GetDstPicInfo pick the tensor and its address, then GetPicShape
 * derives the geometry: the visible size from the origin shape, the strides and buffer size from
 * the storage shape. The helpers above them find dimensions by layout letter and keep every value
 * within 32 bits before it is narrowed. The batch, context and workspace calls at the end do no
 * work here and return fixed results.
 */
#include "framework/StaticGraphOpsDesc.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <map>

#include "framework/VixoLog.h"
#include "framework/VixoSqeInfo.h"
#include "framework/VixoTools.h"

namespace Vixo {
namespace {

// Tensor formats this descriptor can describe, and the picture format of each.
const std::map<ko::Format, zu_pixel_format> g_fmtMap = {
    {ko::FORMAT_NCHW, PIXEL_FORMAT_RGB_888_PLANAR},
    {ko::FORMAT_NHWC, PIXEL_FORMAT_RGB_888},
};

// Treats every format other than NCHW as NHWC, so it relies on the g_fmtMap lookup having refused
// the rest. A new map entry needs its layout added here too.
const char* LayoutOf(ko::Format format)
{
    return format == ko::FORMAT_NCHW ? "NCHW" : "NHWC";
}

// In "NCHW" W is at 3, in "NHWC" at 2. The letter must occur in the layout, as strchr otherwise
// returns null and the subtraction is meaningless.
size_t PositionOf(const char* layout, char letter)
{
    return static_cast<size_t>(std::strchr(layout, letter) - layout);
}

// The product of the factors when it fits 32 bits; `text` shows the factors ("1920*3*1080").
// Every factor is at most 32 bits, so each partial product that is still checked fits 64 bits.
bool ProductFits32(std::initializer_list<uint64_t> factors, uint32_t& product, std::string& text)
{
    uint64_t value = 1;
    bool fits = true;
    text.clear();
    for (uint64_t factor : factors) {
        text += (text.empty() ? "" : "*") + std::to_string(factor);
        // Multiplication stops at the first product that is too large, so the 64-bit value cannot
        // wrap back into range; the text still collects the remaining factors for the report.
        if (fits) {
            value *= factor;
            fits = value <= VIXO_MAX_UINT32;
        }
    }
    // Truncated when the product does not fit, so callers may use it only if the result is true.
    product = static_cast<uint32_t>(value);
    return fits;
}

// Refuses, with its report, a shape that lacks one of the positions read or holds a dimension that
// is not 1 to 32 bits there.
uint32_t CheckDims(const ko::KoShape& shape, const char* which, const char* layout,
                   std::initializer_list<size_t> positions)
{
    // Only the highest position matters for the count: an NHWC origin is read at 1 and 2, so 3
    // dimensions are enough, while its storage is also read at 3 and needs 4.
    const size_t lastRead = std::max(positions);
    if (shape.GetDimNum() <= lastRead) {
        VIXO_REPORT_INVALID_VALUE("dimNum", std::to_string(shape.GetDimNum()),
                                  "%s shape has %zu dims, layout %s reads dim %zu.\n", which, shape.GetDimNum(),
                                  layout, lastRead);
        return VIXO_FAILED;
    }
    for (size_t pos : positions) {
        const int64_t dim = shape.GetDim(pos);
        // The sign is tested first; a negative dimension cast to unsigned would otherwise be
        // reasoned about as a huge positive one.
        if (dim < 1 || static_cast<uint64_t>(dim) > VIXO_MAX_UINT32) {
            VIXO_REPORT_INVALID_VALUE("dim", std::to_string(dim), "%s dim %c is %lld, should be in [1, %llu].\n", which,
                                      layout[pos], static_cast<long long>(dim),
                                      static_cast<unsigned long long>(VIXO_MAX_UINT32));
            return VIXO_FAILED;
        }
    }
    return 0;
}

}  // namespace

StaticGraphOpsDesc::StaticGraphOpsDesc(const std::shared_ptr<ko::OpDesc>& opDesc, const std::vector<void*>& ioAddrs)
    : opDesc_(opDesc), ioAddrs_(ioAddrs)
{
}

StaticGraphOpsDesc::~StaticGraphOpsDesc() = default;

std::string StaticGraphOpsDesc::GetType()
{
    if (opDesc_ == nullptr) {
        VIXO_REPORT_NULL_ARG("opDesc_");
        return std::string();
    }
    return opDesc_->GetType();
}

// For callers that do not know the tensor's role; the generic name affects only the report text.
uint32_t StaticGraphOpsDesc::GetPicShape(zu_imc_pic_info& pic, const ko::KoTensorDesc& tensor) const
{
    return GetPicShape(pic, tensor, TensorName{"tensor", "the tensor"});
}

uint32_t StaticGraphOpsDesc::GetPicShape(zu_imc_pic_info& pic, const ko::KoTensorDesc& tensor,
                                         const TensorName& name) const
{
    const ko::Format format = tensor.GetFormat();
    auto found = g_fmtMap.find(format);
    if (found == g_fmtMap.end()) {
        VIXO_REPORT_INVALID_VALUE("koFmt", std::to_string(static_cast<int32_t>(format)), "fmt %d is not supported\n",
                                  static_cast<int32_t>(format));
        return VIXO_FAILED;
    }
    const char* layout = LayoutOf(format);
    const size_t w = PositionOf(layout, 'W');
    const size_t h = PositionOf(layout, 'H');
    const size_t c = PositionOf(layout, 'C');
    const ko::KoShape& origin = tensor.GetOriginShape();
    const ko::KoShape& storage = tensor.GetShape();

    // Width and height come from the origin shape, strides and size from the storage shape: each
    // position read must be a real dimension of its shape, of 1 to 32 bits.
    if (CheckDims(origin, "origin", layout, {w, h}) != 0 || CheckDims(storage, "storage", layout, {w, h, c}) != 0) {
        return VIXO_FAILED;
    }
    // A picture wider or taller than its storage would have the device run past the tensor.
    if (origin.GetDim(w) > storage.GetDim(w) || origin.GetDim(h) > storage.GetDim(h)) {
        const std::string originText = ShapeText(origin);
        const std::string storageText = ShapeText(storage);
        VIXO_REPORT_INVALID_VALUE(name.param, originText,
                                  "The %lldx%lld picture of %s's origin shape %s exceeds the %lldx%lld of its storage "
                                  "shape %s.",
                                  static_cast<long long>(origin.GetDim(w)), static_cast<long long>(origin.GetDim(h)),
                                  name.text, originText.c_str(), static_cast<long long>(storage.GetDim(w)),
                                  static_cast<long long>(storage.GetDim(h)), storageText.c_str());
        return VIXO_FAILED;
    }

    const uint64_t storageW = static_cast<uint64_t>(storage.GetDim(w));
    const uint64_t storageH = static_cast<uint64_t>(storage.GetDim(h));
    const uint64_t storageC = static_cast<uint64_t>(storage.GetDim(c));
    // One byte per channel element, whatever the data type.
    uint32_t widthStride = static_cast<uint32_t>(storageW);
    uint32_t bufferSize = 0;
    std::string factors;
    // NHWC interleaves the channels, so a row of 1920 pixels with 3 channels has a stride of 5760.
    // NCHW skips the product and keeps the stride at 1920, one plane's row.
    if (format == ko::FORMAT_NHWC && !ProductFits32({storageW, storageC}, widthStride, factors)) {
        VIXO_REPORT_INVALID_VALUE("picture_width_stride", factors, "width stride %s does not fit 32 bits.\n",
                                  factors.c_str());
        return VIXO_FAILED;
    }
    // A 1920x1080 storage with 3 channels gives 6220800 bytes in either layout. One of 40000x40000
    // with 3 channels would need 4800000000, above the 32-bit limit, and is refused.
    if (!ProductFits32({storageW, storageH, storageC}, bufferSize, factors)) {
        VIXO_REPORT_INVALID_VALUE("picture_buffer_size", factors, "buffer size %s does not fit 32 bits.\n",
                                  factors.c_str());
        return VIXO_FAILED;
    }

    // The record is written only after all checks have passed, so a refusal by this method leaves
    // its fields unchanged.
    pic.picture_format = found->second;
    pic.picture_width = static_cast<uint32_t>(origin.GetDim(w));
    pic.picture_height = static_cast<uint32_t>(origin.GetDim(h));
    pic.picture_width_stride = widthStride;
    pic.picture_height_stride = static_cast<uint32_t>(storageH);
    pic.picture_buffer_size = bufferSize;
    return 0;
}

uint32_t StaticGraphOpsDesc::GetSrcPicInfo(zu_imc_pic_info& pic)
{
    if (opDesc_ == nullptr) {
        VIXO_REPORT_NULL_ARG("opDesc_");
        return VIXO_FAILED;
    }
    ko::ConstKoTensorDescPtr tensor = opDesc_->GetInputDesc(0);
    if (tensor == nullptr) {
        VIXO_REPORT_NULL_ARG("opDesc_->GetInputDesc(0)");
        return VIXO_FAILED;
    }
    if (ioAddrs_.empty()) {
        VIXO_REPORT_INNER_ERR("Can't obtain the input pic addr.\n");
        return VIXO_FAILED;
    }
    // Set before the shape is checked, so on a later failure the record already carries the
    // address but no new geometry.
    pic.picture_address = ioAddrs_[0];
    if (GetPicShape(pic, *tensor, TensorName{"input0Tensor", "input 0"}) != 0) {
        VIXO_REPORT_INNER_ERR("Get src pic shape fail.\n");
        return VIXO_FAILED;
    }
    return 0;
}

uint32_t StaticGraphOpsDesc::GetDstPicInfo(zu_imc_pic_info& pic)
{
    if (opDesc_ == nullptr) {
        VIXO_REPORT_NULL_ARG("opDesc_");
        return VIXO_FAILED;
    }
    ko::ConstKoTensorDescPtr tensor = opDesc_->GetOutputDesc(0);
    if (tensor == nullptr) {
        VIXO_REPORT_NULL_ARG("opDesc_->GetOutputDesc(0)");
        return VIXO_FAILED;
    }
    // Outputs follow the inputs in the io list.
    const size_t firstOutIndex = opDesc_->GetAllInputsSize();
    VIXO_LOGD("First ouput index: %zu\n", firstOutIndex);
    // With 2 inputs the output address is entry 2, so the list must hold at least 3 entries; a
    // list with only the inputs is refused.
    if (firstOutIndex >= ioAddrs_.size()) {
        VIXO_REPORT_INVALID_VALUE("firstOutIndex", std::to_string(firstOutIndex), "Can't obtain the output pic addr.");
        return VIXO_FAILED;
    }
    pic.picture_address = ioAddrs_[firstOutIndex];
    if (GetPicShape(pic, *tensor, TensorName{"output0Tensor", "output 0"}) != 0) {
        VIXO_REPORT_INNER_ERR("Get dst pic shape fail.\n");
        return VIXO_FAILED;
    }
    return 0;
}

// Returns success without writing the records or the count, so the caller still sees the values it
// passed in.
uint32_t StaticGraphOpsDesc::GetBatchSrcPicInfo(zu_imc_pic_info*, uint32_t&)
{
    return 0;
}

uint32_t StaticGraphOpsDesc::GetBatchDstPicInfo(zu_imc_crop_resize_paste_region*, uint32_t&)
{
    return 0;
}

// This descriptor holds no runtime context, so code that works with any descriptor must expect
// null.
kort::VixoContext* StaticGraphOpsDesc::GetDesc()
{
    return nullptr;
}

// Hands out a copy; changes to it do not reach the addresses used by the picture calls.
std::vector<void*> StaticGraphOpsDesc::GetIOAddr()
{
    return ioAddrs_;
}

// The pointer is not written, so a return of 0 does not mean that workspace was supplied.
uint32_t StaticGraphOpsDesc::GetWorkSpaceMem(void*&, uint32_t)
{
    return 0;
}

}  // namespace Vixo
