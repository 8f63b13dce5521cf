#ifndef VIXO_FRAMEWORK_VIXO_OPS_DESC_H
#define VIXO_FRAMEWORK_VIXO_OPS_DESC_H

// The operation descriptor: the one object through which a kernel learns its op type and reads its
// pictures, attributes, ranks and addresses. Operations that keep the base behaviour answer 0 and
// leave their out-parameter as the caller set it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/VixoExport.h"
#include "kort/kernel_context.h"
#include "qvl_vixo_mpi/imc_types.h"

namespace Vixo {

class VIXO_EXPORT VixoOpsDesc {
public:
    virtual ~VixoOpsDesc();

    virtual std::string GetType() = 0;
    virtual uint32_t GetSrcPicInfo(zu_imc_pic_info& pic) = 0;
    virtual uint32_t GetDstPicInfo(zu_imc_pic_info& pic) = 0;
    virtual uint32_t GetOpPicShapeInfoByAttr(zu_imc_pic_info& pic, bool isInput, uint32_t picIdx, uint32_t attrIdx);
    virtual uint32_t GetOpPicInfoByAttr(zu_imc_pic_info& pic, bool isInput, uint32_t attrIdx);
    virtual uint32_t GetBatchSrcPicInfo(zu_imc_pic_info* pics, uint32_t& num) = 0;
    virtual uint32_t GetBatchDstPicInfo(zu_imc_crop_resize_paste_region* regions, uint32_t& num) = 0;
    virtual kort::VixoContext* GetDesc() = 0;
    virtual std::vector<void*> GetIOAddr() = 0;
    virtual uint32_t GetWorkSpaceMem(void*& addr, uint32_t idx) = 0;
    virtual uint32_t GetIntAttr(int64_t& value, uint32_t attrIdx);
    virtual uint32_t GetFloatAttr(float& value, uint32_t attrIdx);
    virtual uint32_t GetStringAttr(std::string& value, uint32_t attrIdx);
    virtual uint32_t GetBoolAttr(bool& value, uint32_t attrIdx);
    virtual uint32_t GetListListIntAttr(std::vector<std::vector<int64_t>>& value, uint32_t attrIdx);
    virtual uint32_t GetListIntAttr(std::vector<int64_t>& value, uint32_t attrIdx);
    virtual uint32_t GetInputShapeDimNum(uint32_t& dimNum, uint32_t inIdx);
    // Bytes of workspace block `idx` as the runtime made it, for kernels that hold what the device
    // writes there against the block.
    virtual uint32_t GetWorkSpaceMemSize(size_t& size, uint32_t idx);
};

}  // namespace Vixo

#endif
