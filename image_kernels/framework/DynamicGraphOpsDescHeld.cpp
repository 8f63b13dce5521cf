#include "framework/DynamicGraphOpsDesc.h"

#include <limits>
#include <string>

#include "framework/DynamicGraphOpsDescLog.h"
#include "framework/VixoSqeInfo.h"
#include "framework/VixoTools.h"

// Whether a tensor holds the picture the descriptor made of it: the device reads or writes the
// picture's bytes at the tensor's address, so a shape that holds fewer (a channel or batch of 0, a
// single channel described as three, a storage narrower or shorter than the picture) must not
// reach it.

namespace Vixo {
namespace {

// Bytes of one element of the data types the NCHW and NHWC pictures are made of; 0 for others.
uint64_t ElementBytes(ko::DataType type)
{
    switch (type) {
        case ko::DT_INT8:
        case ko::DT_UINT8:
            return 1;
        case ko::DT_FLOAT16:
        case ko::DT_INT16:
        case ko::DT_UINT16:
        case ko::DT_BF16:
            return 2;
        case ko::DT_FLOAT:
        case ko::DT_INT32:
        case ko::DT_UINT32:
            return 4;
        default:
            return 0;
    }
}

// Element count times element bytes of the shape, held at the 64-bit maximum; 0 when a dimension
// is not positive.
uint64_t ShapeBytes(const kort::Shape& shape, uint64_t elementBytes)
{
    uint64_t bytes = elementBytes;
    for (size_t i = 0; i < shape.GetDimNum(); ++i) {
        const int64_t dim = shape.GetDim(i);
        if (dim <= 0) {
            return 0;
        }
        if (bytes > std::numeric_limits<uint64_t>::max() / static_cast<uint64_t>(dim)) {
            return std::numeric_limits<uint64_t>::max();
        }
        bytes *= static_cast<uint64_t>(dim);
    }
    return bytes;
}

std::string TensorParam(bool isInput, uint32_t picIdx)
{
    return std::string(isInput ? "input" : "output") + std::to_string(picIdx) + "Tensor";
}

}  // namespace

uint32_t DynamicGraphOpsDesc::CheckPicWithinStorage(const zu_imc_pic_info& pic, bool isInput, uint32_t picIdx,
                                                    const kort::StorageShape& shape) const
{
    // The strides still count the storage's elements along the picture's width and height, and
    // every layout (YUV included) sizes its buffer from them.
    if (pic.picture_width <= pic.picture_width_stride && pic.picture_height <= pic.picture_height_stride) {
        return 0;
    }
    const std::string origin = ShapeText(shape.GetOriginShape());
    const std::string storage = ShapeText(shape.GetStorageShape());
    VIXO_REPORT_INVALID_VALUE(TensorParam(isInput, picIdx), origin,
                              "The %ux%u picture of %s %u's origin shape %s exceeds the %ux%u of its storage shape %s.",
                              pic.picture_width, pic.picture_height, isInput ? "input" : "output", picIdx,
                              origin.c_str(), pic.picture_width_stride, pic.picture_height_stride, storage.c_str());
    return VIXO_FAILED;
}

void DynamicGraphOpsDesc::LeaveOutputHeldChecksToKernel(bool leave)
{
    outputHeldChecksLeft_ = leave;
}

uint32_t DynamicGraphOpsDesc::CheckTensorHoldsPic(const zu_imc_pic_info& pic, bool isInput, uint32_t picIdx,
                                                  ko::Format format) const
{
    const kort::ComputeNodeInfo* info = context_->GetComputeNodeInfo();
    const kort::CompileTimeTensorDesc* tensorDesc =
        info == nullptr ? nullptr : (isInput ? info->GetInputDesc(picIdx) : info->GetOutputDesc(picIdx));
    const kort::StorageShape* shape = OpTensorShape(isInput, picIdx);
    if (tensorDesc == nullptr || shape == nullptr) {
        VIXO_REPORT_NULL_ARG("shape");
        return VIXO_FAILED;
    }
    if (format == PIC_FORMAT_OF_TENSOR) {
        format = tensorDesc->GetStorageFormat();
    }
    // Only NCHW and NHWC shapes (FORMAT_ND read as one of them) spell out every byte; the YUV
    // formats describe their planes by their own convention.
    ko::Format layout = PrimaryFormat(format);
    const kort::Shape& storage = shape->GetStorageShape();
    if (layout == ko::FORMAT_ND && !InferDataFormatND(storage, layout)) {
        return 0;
    }
    if (layout != ko::FORMAT_NCHW && layout != ko::FORMAT_NHWC) {
        return 0;
    }
    const uint64_t held = ShapeBytes(storage, ElementBytes(tensorDesc->GetDataType()));
    if (pic.picture_buffer_size <= held) {
        return 0;
    }
    const char* role = isInput ? "input" : "output";
    VIXO_REPORT_INVALID_VALUE(TensorParam(isInput, picIdx),
                              std::to_string(pic.picture_buffer_size),
                              "The %ux%u picture of %u bytes does not fit the %llu bytes of %s %u's tensor.",
                              pic.picture_width, pic.picture_height, pic.picture_buffer_size,
                              static_cast<unsigned long long>(held), role, picIdx);
    return VIXO_FAILED;
}

}  // namespace Vixo
