#ifndef VIXO_FRAMEWORK_DYNAMIC_GRAPH_OPS_DESC_H
#define VIXO_FRAMEWORK_DYNAMIC_GRAPH_OPS_DESC_H

// The descriptor of the run-time path: the host runtime's context of the node and the request's
// device addresses (op inputs, op outputs, then workspace blocks).

#include <vector>

#include "framework/VixoOpsDesc.h"

namespace Vixo {

class DynamicGraphOpsDesc : public VixoOpsDesc {
public:
    DynamicGraphOpsDesc(kort::VixoContext* context, const std::vector<void*>& ioAddrs);
    explicit DynamicGraphOpsDesc(kort::VixoContext* context);
    ~DynamicGraphOpsDesc() override;

    std::string GetType() override;
    uint32_t GetSrcPicInfo(zu_imc_pic_info& pic) override;
    uint32_t GetDstPicInfo(zu_imc_pic_info& pic) override;
    uint32_t GetBatchSrcPicInfo(zu_imc_pic_info* pics, uint32_t& num) override;
    uint32_t GetBatchDstPicInfo(zu_imc_crop_resize_paste_region* regions, uint32_t& num) override;
    kort::VixoContext* GetDesc() override;
    std::vector<void*> GetIOAddr() override;
    uint32_t GetWorkSpaceMem(void*& addr, uint32_t idx) override;

private:
    kort::VixoContext* context_;
    std::vector<void*> ioAddrs_;
};

}  // namespace Vixo

#endif
