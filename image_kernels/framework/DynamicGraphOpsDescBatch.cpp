#include "framework/DynamicGraphOpsDesc.h"

#include <string>

#include "framework/DynamicGraphOpsDescLog.h"
#include "framework/VixoSqeInfo.h"
#include "framework/VixoTools.h"

// Batches of pictures whose size is the first storage dimension of one input: source pictures of
// the op's inputs, and the destination pictures of crop-resize regions from the op's outputs.

namespace Vixo {

uint32_t DynamicGraphOpsDesc::ReadBatchNum(const kort::StorageShape& shape, uint32_t inIdx, uint32_t& num)
{
    const kort::Shape& storage = shape.GetStorageShape();
    if (storage.GetDimNum() == 0) {
        VIXO_REPORT_INVALID_VALUE("dimNum", "0", "The %u input shape has no dimension to take the batch size from.\n",
                                  inIdx);
        return VIXO_FAILED;
    }
    // A count beyond 32 bits would otherwise wrap into a small, plausible batch.
    const int64_t first = storage.GetDim(0);
    if (first < 0 || static_cast<uint64_t>(first) > VIXO_MAX_UINT32) {
        VIXO_REPORT_INVALID_VALUE("batchNum", std::to_string(first),
                                  "The first dimension of the %u input is %lld, should be in [0, 4294967295].\n",
                                  inIdx, static_cast<long long>(first));
        return VIXO_FAILED;
    }
    num = static_cast<uint32_t>(first);
    return 0;
}

uint32_t DynamicGraphOpsDesc::GetBatchSrcPicInfo(zu_imc_pic_info* pics, uint32_t& num)
{
    const kort::StorageShape* shape = OpTensorShape(true, 0);
    if (shape == nullptr) {
        VIXO_REPORT_NULL_ARG("input0Shape");
        return VIXO_FAILED;
    }
    if (ReadBatchNum(*shape, 0, num) != 0) {
        return VIXO_FAILED;
    }
    // Both limits are checked before any picture is written: the caller's array, and the inputs
    // the pictures come from.
    if (num > MAX_BATCH_PIC_NUM) {
        VIXO_REPORT_INVALID_VALUE("Src pic num", std::to_string(num),
                                  "Src pic num: %u cannot greater than 256, please Check. \n", num);
        return VIXO_FAILED;
    }
    const size_t inputs = context_->GetComputeNodeInfo()->GetInputsNum();
    if (num > inputs) {
        VIXO_REPORT_INVALID_VALUE("Src pic num", std::to_string(num),
                                  "Src pic num: %u is more than the input num %zu of Op, please Check. \n", num,
                                  inputs);
        return VIXO_FAILED;
    }
    for (uint32_t i = 0; i < num; ++i) {
        if (GetPicInfo(pics[i], true, i, PIC_FORMAT_OF_TENSOR) != 0) {
            VIXO_REPORT_INNER_ERR("Get Batch Src Pic Info error picIdx: %u", i);
            return VIXO_FAILED;
        }
    }
    return 0;
}

uint32_t DynamicGraphOpsDesc::GetBatchDstPicInfo(zu_imc_crop_resize_paste_region* regions, uint32_t& num)
{
    const kort::StorageShape* shape = OpTensorShape(true, 1);
    if (shape == nullptr) {
        VIXO_REPORT_NULL_ARG("input1Shape");
        return VIXO_FAILED;
    }
    if (ReadBatchNum(*shape, 1, num) != 0) {
        return VIXO_FAILED;
    }
    if (num > MAX_BATCH_PIC_NUM) {
        VIXO_REPORT_INVALID_VALUE("Crop box num", std::to_string(num),
                                  "Crop box num: %u cannot greater than 256, please Check. \n", num);
        return VIXO_FAILED;
    }
    for (uint32_t i = 0; i < num; ++i) {
        if (GetPicInfo(regions[i].dest_pic_info, false, i, PIC_FORMAT_OF_TENSOR) != 0) {
            VIXO_REPORT_INNER_ERR("Get Batch Dst Pic Info error picIdx: %u", i);
            return VIXO_FAILED;
        }
    }
    return 0;
}

}  // namespace Vixo
