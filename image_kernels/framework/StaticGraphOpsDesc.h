#ifndef VIXO_FRAMEWORK_STATIC_GRAPH_OPS_DESC_H
#define VIXO_FRAMEWORK_STATIC_GRAPH_OPS_DESC_H

// The descriptor for callers outside the library that hold a static op description instead of a
// runtime context: it gives the op type, the pictures of packed or planar 8-bit RGB tensors and the
// io addresses (inputs, then outputs). It has no context, workspace, batch pictures or attributes:
// those answer success and leave their outputs as the caller set them.

#include <memory>
#include <string>
#include <vector>

#include "framework/VixoExport.h"
#include "framework/VixoOpsDesc.h"
#include "ko/op_desc.h"

namespace Vixo {

class VIXO_EXPORT StaticGraphOpsDesc : public VixoOpsDesc {
public:
    StaticGraphOpsDesc(const std::shared_ptr<ko::OpDesc>& opDesc, const std::vector<void*>& ioAddrs);
    ~StaticGraphOpsDesc() override;

    std::string GetType() override;
    uint32_t GetSrcPicInfo(zu_imc_pic_info& pic) override;
    uint32_t GetDstPicInfo(zu_imc_pic_info& pic) override;
    uint32_t GetBatchSrcPicInfo(zu_imc_pic_info* pics, uint32_t& num) override;
    uint32_t GetBatchDstPicInfo(zu_imc_crop_resize_paste_region* regions, uint32_t& num) override;
    kort::VixoContext* GetDesc() override;
    std::vector<void*> GetIOAddr() override;
    uint32_t GetWorkSpaceMem(void*& addr, uint32_t idx) override;

    // Format, width, height, strides and size of one tensor's picture; the address is not touched.
    uint32_t GetPicShape(zu_imc_pic_info& pic, const ko::KoTensorDesc& tensor) const;

private:
    // How a refusal names the tensor: its report parameter and its name in the reason.
    struct TensorName {
        const char* param;
        const char* text;
    };
    uint32_t GetPicShape(zu_imc_pic_info& pic, const ko::KoTensorDesc& tensor, const TensorName& name) const;

    std::shared_ptr<ko::OpDesc> opDesc_;
    std::vector<void*> ioAddrs_;
};

}  // namespace Vixo

#endif
