#include "framework/DynamicGraphOpsDesc.h"

#include "framework/VixoLog.h"
#include "framework/VixoSqeInfo.h"

// Pictures from the node's tensors. Until the tensor-to-picture rules are in place every picture
// request is refused, so a kernel that needs pictures fails its own step with a report.

namespace Vixo {

uint32_t DynamicGraphOpsDesc::GetSrcPicInfo(zu_imc_pic_info&)
{
    VIXO_REPORT_INNER_ERR("GetPicShapeInfo Fail.");
    return VIXO_FAILED;
}

uint32_t DynamicGraphOpsDesc::GetDstPicInfo(zu_imc_pic_info&)
{
    VIXO_REPORT_INNER_ERR("GetPicShapeInfo Fail.");
    return VIXO_FAILED;
}

uint32_t DynamicGraphOpsDesc::GetBatchSrcPicInfo(zu_imc_pic_info*, uint32_t&)
{
    VIXO_REPORT_INNER_ERR("GetPicShapeInfo Fail.");
    return VIXO_FAILED;
}

uint32_t DynamicGraphOpsDesc::GetBatchDstPicInfo(zu_imc_crop_resize_paste_region*, uint32_t&)
{
    VIXO_REPORT_INNER_ERR("GetPicShapeInfo Fail.");
    return VIXO_FAILED;
}

}  // namespace Vixo
