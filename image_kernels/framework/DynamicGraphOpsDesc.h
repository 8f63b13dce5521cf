#ifndef VIXO_FRAMEWORK_DYNAMIC_GRAPH_OPS_DESC_H
#define VIXO_FRAMEWORK_DYNAMIC_GRAPH_OPS_DESC_H

// The descriptor of the run-time path: the host runtime's context of the node and the request's
// device addresses (op inputs, op outputs, then workspace blocks). Pictures, attributes, ranks and
// batches are read from the context afresh on every call.

#include <cstddef>
#include <vector>

#include "framework/VixoOpsDesc.h"
#include "ko/graph_types.h"

namespace Vixo {

// Layout argument meaning "none given": the tensor's own storage format word is used.
constexpr ko::Format PIC_FORMAT_OF_TENSOR = static_cast<ko::Format>(50);
// Capacity of a caller's array of batch pictures or crop-resize regions.
constexpr uint32_t MAX_BATCH_PIC_NUM = 256;

class VIXO_EXPORT DynamicGraphOpsDesc : public VixoOpsDesc {
public:
    // Workspace blocks without sizes: a kernel that writes workspace refuses them.
    DynamicGraphOpsDesc(kort::VixoContext* context, const std::vector<void*>& ioAddrs);
    // `workspaceSizes` holds the bytes of each workspace block, in the order of their addresses.
    DynamicGraphOpsDesc(kort::VixoContext* context, const std::vector<void*>& ioAddrs,
                        const std::vector<size_t>& workspaceSizes);
    explicit DynamicGraphOpsDesc(kort::VixoContext* context);
    ~DynamicGraphOpsDesc() override;

    std::string GetType() override;
    uint32_t GetSrcPicInfo(zu_imc_pic_info& pic) override;
    uint32_t GetDstPicInfo(zu_imc_pic_info& pic) override;
    uint32_t GetOpPicShapeInfoByAttr(zu_imc_pic_info& pic, bool isInput, uint32_t picIdx, uint32_t attrIdx) override;
    uint32_t GetOpPicInfoByAttr(zu_imc_pic_info& pic, bool isInput, uint32_t attrIdx) override;
    uint32_t GetBatchSrcPicInfo(zu_imc_pic_info* pics, uint32_t& num) override;
    uint32_t GetBatchDstPicInfo(zu_imc_crop_resize_paste_region* regions, uint32_t& num) override;
    kort::VixoContext* GetDesc() override;
    std::vector<void*> GetIOAddr() override;
    uint32_t GetWorkSpaceMem(void*& addr, uint32_t idx) override;
    uint32_t GetIntAttr(int64_t& value, uint32_t attrIdx) override;
    uint32_t GetFloatAttr(float& value, uint32_t attrIdx) override;
    uint32_t GetStringAttr(std::string& value, uint32_t attrIdx) override;
    uint32_t GetBoolAttr(bool& value, uint32_t attrIdx) override;
    uint32_t GetListListIntAttr(std::vector<std::vector<int64_t>>& value, uint32_t attrIdx) override;
    uint32_t GetListIntAttr(std::vector<int64_t>& value, uint32_t attrIdx) override;
    uint32_t GetInputShapeDimNum(uint32_t& dimNum, uint32_t inIdx) override;
    uint32_t GetWorkSpaceMemSize(size_t& size, uint32_t idx) override;

    // Picture of op input or output `picIdx`: shape fields, then the address.
    uint32_t GetPicInfo(zu_imc_pic_info& pic, bool isInput, uint32_t picIdx, ko::Format format);
    // Pixel format, width, height, strides and buffer size; `format` PIC_FORMAT_OF_TENSOR takes the
    // tensor's own storage format word.
    uint32_t GetPicShapeInfo(zu_imc_pic_info& pic, bool isInput, uint32_t picIdx, ko::Format format);
    uint32_t GetPicAddrInfo(zu_imc_pic_info& pic, bool isInput, uint32_t picIdx);
    // Pixel format, width, height and element strides from the format word, data type and shape.
    uint32_t GetPicWidthHeight(zu_imc_pic_info& pic, const kort::StorageShape* shape, ko::Format format,
                               ko::DataType dataType);
    // NHWC for the string attribute "HWC", NCHW for "CHW".
    uint32_t GetOpPicFormatByAttr(ko::Format& format, uint32_t attrIdx) const;
    // Turns element strides into the byte stride and buffer size of the pixel format.
    uint32_t ConfigureBufferSize(zu_imc_pic_info& pic);
    // 0 when the tensor of op input or output `picIdx`, read with `format` as GetPicShapeInfo reads
    // it, holds the picture's bytes, or when its layout does not spell them out (the YUV formats);
    // otherwise 0xFFFFFFFF after an invalid-value report naming the tensor. GetPicShapeInfo checks
    // every picture it makes so.
    uint32_t CheckTensorHoldsPic(const zu_imc_pic_info& pic, bool isInput, uint32_t picIdx, ko::Format format) const;
    // While set, output pictures are made without that check: for a kernel that rewrites its
    // destination and checks the final picture itself.
    void LeaveOutputHeldChecksToKernel(bool leave);

private:
    // Storage shape of op input or output `idx` from its context slot; null when the node, the
    // index or the slot does not hold one.
    const kort::StorageShape* OpTensorShape(bool isInput, uint32_t idx) const;
    // 0 when the picture GetPicWidthHeight made of op input or output `picIdx` is no wider and no
    // taller than the tensor's storage; otherwise 0xFFFFFFFF after an invalid-value report naming
    // the tensor and both its shapes. Width and height come from the origin shape, the strides
    // and buffer size from the storage shape.
    uint32_t CheckPicWithinStorage(const zu_imc_pic_info& pic, bool isInput, uint32_t picIdx,
                                   const kort::StorageShape& shape) const;
    // Stored value of attribute `attrIdx`; null with `missing` naming the absent argument, which the
    // caller reports so that the record names the getter.
    const void* AttrPointer(uint32_t attrIdx, const char*& missing) const;
    // Batch size from the first storage dimension of `shape`, the shape of op input `inIdx`.
    static uint32_t ReadBatchNum(const kort::StorageShape& shape, uint32_t inIdx, uint32_t& num);

    kort::VixoContext* context_;
    std::vector<void*> ioAddrs_;
    std::vector<size_t> workspaceSizes_;
    bool outputHeldChecksLeft_ = false;
};

}  // namespace Vixo

#endif
