/*
 * Builds picture records from the node's tensors: geometry, format and buffer size first, then the
 * address. The entry points differ in the tensor they pick, in taking the format from the tensor
 * or from an attribute, and in whether they want an address, but all of them go through
 * GetPicShapeInfo. Addresses come from ioAddrs_, where outputs sit behind the inputs. A failing
 * step ends the chain, so a record may be part filled and is usable only after a return of 0.
 */
#include "framework/DynamicGraphOpsDesc.h"

#include <string>

#include "framework/DynamicGraphOpsDescLog.h"
#include "framework/VixoSqeInfo.h"

// Pictures from the node's tensors: which tensor, its shape and description, and its address.

namespace Vixo {

uint32_t DynamicGraphOpsDesc::GetSrcPicInfo(zu_imc_pic_info& pic)
{
    return GetPicInfo(pic, true, 0, PIC_FORMAT_OF_TENSOR);
}

uint32_t DynamicGraphOpsDesc::GetDstPicInfo(zu_imc_pic_info& pic)
{
    return GetPicInfo(pic, false, 0, PIC_FORMAT_OF_TENSOR);
}

uint32_t DynamicGraphOpsDesc::GetOpPicInfoByAttr(zu_imc_pic_info& pic, bool isInput, uint32_t attrIdx)
{
    ko::Format format = PIC_FORMAT_OF_TENSOR;
    if (GetOpPicFormatByAttr(format, attrIdx) != 0) {
        VIXO_REPORT_INNER_ERR("Fail to get Op pic format from attr.");
        return VIXO_FAILED;
    }
    return GetPicInfo(pic, isInput, 0, format);
}

// Leaves picture_address as it was; a caller that needs it must fill it by another call.
uint32_t DynamicGraphOpsDesc::GetOpPicShapeInfoByAttr(zu_imc_pic_info& pic, bool isInput, uint32_t picIdx,
                                                      uint32_t attrIdx)
{
    ko::Format format = PIC_FORMAT_OF_TENSOR;
    if (GetOpPicFormatByAttr(format, attrIdx) != 0) {
        VIXO_REPORT_INNER_ERR("Fail to get Op pic format from attr.");
        return VIXO_FAILED;
    }
    return GetPicShapeInfo(pic, isInput, picIdx, format);
}

uint32_t DynamicGraphOpsDesc::GetPicInfo(zu_imc_pic_info& pic, bool isInput, uint32_t picIdx, ko::Format format)
{
    if (GetPicShapeInfo(pic, isInput, picIdx, format) != 0) {
        VIXO_REPORT_INNER_ERR("GetPicShapeInfo Fail.");
        return VIXO_FAILED;
    }
    if (GetPicAddrInfo(pic, isInput, picIdx) != 0) {
        VIXO_REPORT_INNER_ERR("GetPicAddrInfo Fail.");
        return VIXO_FAILED;
    }
    return 0;
}

uint32_t DynamicGraphOpsDesc::GetPicShapeInfo(zu_imc_pic_info& pic, bool isInput, uint32_t picIdx, ko::Format format)
{
    const kort::ComputeNodeInfo* info = context_->GetComputeNodeInfo();
    const kort::CompileTimeTensorDesc* tensorDesc = nullptr;
    if (info != nullptr) {
        tensorDesc = isInput ? info->GetInputDesc(picIdx) : info->GetOutputDesc(picIdx);
    }
    if (format == PIC_FORMAT_OF_TENSOR) {
        if (tensorDesc == nullptr) {
            VIXO_REPORT_NULL_ARG("shape");
            return VIXO_FAILED;
        }
        format = tensorDesc->GetStorageFormat();
    }
    const kort::StorageShape* shape = OpTensorShape(isInput, picIdx);
    if (shape == nullptr) {
        VIXO_REPORT_NULL_ARG("shape");
        return VIXO_FAILED;
    }
    // A null description gets this far only with an explicit format, and the data type read next
    // still needs it.
    if (tensorDesc == nullptr) {
        VIXO_REPORT_NULL_ARG("tensorDesc");
        return VIXO_FAILED;
    }
    if (GetPicWidthHeight(pic, shape, format, tensorDesc->GetDataType()) != 0) {
        VIXO_REPORT_INNER_ERR("Get pic width and height failed.");
        return VIXO_FAILED;
    }
    // Has to run before ConfigureBufferSize, while the strides still count the storage's elements
    // that the check compares with.
    if (CheckPicWithinStorage(pic, isInput, picIdx, *shape) != 0) {
        return VIXO_FAILED;
    }
    if (ConfigureBufferSize(pic) != 0) {
        VIXO_REPORT_INNER_ERR("Configure pic buffer size failed.");
        return VIXO_FAILED;
    }
    // Compares picture_buffer_size, so it must follow ConfigureBufferSize. A 640x480 picture of
    // 921600 bytes on a uint8 NHWC storage of 1x480x640x1, 307200 bytes, is refused. Outputs skip
    // this once LeaveOutputHeldChecksToKernel(true) was called; inputs do not.
    if ((isInput || !outputHeldChecksLeft_) && CheckTensorHoldsPic(pic, isInput, picIdx, format) != 0) {
        return VIXO_FAILED;
    }
    return 0;
}

uint32_t DynamicGraphOpsDesc::GetPicAddrInfo(zu_imc_pic_info& pic, bool isInput, uint32_t picIdx)
{
    if (isInput) {
        if (picIdx < ioAddrs_.size()) {
            pic.picture_address = ioAddrs_[picIdx];
            return 0;
        }
        VIXO_REPORT_INVALID_VALUE("picIdx", std::to_string(picIdx),
                                  "picIdx [%u] >= ioAddrs size [%zu], Can't obtain input pic addr.", picIdx,
                                  ioAddrs_.size());
        return VIXO_FAILED;
    }
    const kort::ComputeNodeInfo* info = context_->GetComputeNodeInfo();
    const size_t firstOutIndex = info == nullptr ? 0 : info->GetInputsNum();
    VIXO_LOGD("First ouput index: %zu\n", firstOutIndex);
    // With 2 inputs, output 1 is at position 3, so the list needs at least 4 entries. The cast
    // keeps the sum 64 bits wide even where size_t is narrower.
    const uint64_t position = static_cast<uint64_t>(firstOutIndex) + picIdx;
    if (position < ioAddrs_.size()) {
        pic.picture_address = ioAddrs_[static_cast<size_t>(position)];
        return 0;
    }
    VIXO_REPORT_INVALID_VALUE("Size of ioAddrs", std::to_string(ioAddrs_.size()),
                              "ioAddrs size [%zu] is less than firstOutIndex + picIdx [%zu], Can't obtain output pic addr.",
                              ioAddrs_.size(), static_cast<size_t>(position));
    return VIXO_FAILED;
}

}  // namespace Vixo
