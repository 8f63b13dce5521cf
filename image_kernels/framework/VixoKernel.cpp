#include "framework/VixoKernel.h"

namespace Vixo {

VixoKernel::~VixoKernel() = default;

uint32_t VixoKernel::BuildCmdlist(uint32_t*, void*, uint32_t)
{
    return 0;
}

uint32_t VixoKernel::CalcWorkSpaceMemSize(const std::shared_ptr<VixoOpsDesc>&, size_t& size)
{
    size = 0;
    return 0;
}

uint32_t VixoKernel::BuildCmdlistBySqeInfo(VixoSqeInfoInter&)
{
    return 0;
}

}  // namespace Vixo
