/*
 * Supplies the answers a descriptor inherits for reads it does not override. A caller cannot tell
 * such a 0 from a real read, so it must set its out-parameter to a usable default before the call.
 */
#include "framework/VixoOpsDesc.h"

namespace Vixo {

VixoOpsDesc::~VixoOpsDesc() = default;

uint32_t VixoOpsDesc::GetOpPicShapeInfoByAttr(zu_imc_pic_info&, bool, uint32_t, uint32_t)
{
    return 0;
}

uint32_t VixoOpsDesc::GetOpPicInfoByAttr(zu_imc_pic_info&, bool, uint32_t)
{
    return 0;
}

uint32_t VixoOpsDesc::GetIntAttr(int64_t&, uint32_t)
{
    return 0;
}

uint32_t VixoOpsDesc::GetFloatAttr(float&, uint32_t)
{
    return 0;
}

uint32_t VixoOpsDesc::GetStringAttr(std::string&, uint32_t)
{
    return 0;
}

uint32_t VixoOpsDesc::GetBoolAttr(bool&, uint32_t)
{
    return 0;
}

uint32_t VixoOpsDesc::GetListListIntAttr(std::vector<std::vector<int64_t>>&, uint32_t)
{
    return 0;
}

uint32_t VixoOpsDesc::GetListIntAttr(std::vector<int64_t>&, uint32_t)
{
    return 0;
}

uint32_t VixoOpsDesc::GetInputShapeDimNum(uint32_t&, uint32_t)
{
    return 0;
}

// VixoKernel::CheckWorkSpaceHolds relies on size staying untouched here: its starting 0 then
// counts as an empty block.
uint32_t VixoOpsDesc::GetWorkSpaceMemSize(size_t&, uint32_t)
{
    return 0;
}

}  // namespace Vixo
