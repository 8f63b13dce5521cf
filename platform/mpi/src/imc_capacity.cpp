#include "qvl_vixo_mpi/imc_capacity.h"

namespace Vixo {
namespace Imc {
namespace {

const ImcCapacityTable& DefaultTable()
{
    static const ImcCapacityTable table{
        {2, 2, 4096, 4096},
        {2, 2, 32768, 32768},
        {2, 2, 16384, 16384},
        {2, 2, 4096, 4096},
        {16, 2},
        true,
        {PIXEL_FORMAT_YUV_400, PIXEL_FORMAT_YUV_SEMIPLANAR_420, PIXEL_FORMAT_YVU_SEMIPLANAR_420,
         PIXEL_FORMAT_RGB_888, PIXEL_FORMAT_RGB_888_PLANAR},
        {PIXEL_FORMAT_YUV_400, PIXEL_FORMAT_YUV_SEMIPLANAR_420, PIXEL_FORMAT_YVU_SEMIPLANAR_420,
         PIXEL_FORMAT_RGB_888, PIXEL_FORMAT_RGB_888_PLANAR},
    };
    return table;
}

}  // namespace

ImcCapacity::ImcCapacity() : table_(&DefaultTable()) {}
ImcCapacity::ImcCapacity(const ImcCapacityTable* table) : table_(table == nullptr ? &DefaultTable() : table) {}
ImcCapacity::~ImcCapacity() = default;

const ImcResolutionLimit& ImcCapacity::GetResolutionLimit() const
{
    return table_->resolutionLimit;
}

const ImcResolutionLimit& ImcCapacity::GetResolutionLimit32k() const
{
    return table_->resolutionLimit32k;
}

const ImcResolutionLimit& ImcCapacity::GetResolutionLimit16k() const
{
    return table_->resolutionLimit16k;
}

const ImcResolutionLimit& ImcCapacity::GetResolutionLimit4k() const
{
    return table_->resolutionLimit4k;
}

const ImcStrideLimit& ImcCapacity::GetStrideLimit() const
{
    return table_->strideLimit;
}

bool ImcCapacity::IsCheckPicBuffer() const
{
    return table_->checkPicBuffer;
}

const std::vector<zu_pixel_format>& ImcCapacity::GetInputFormats() const
{
    return table_->inputFormats;
}

const std::vector<zu_pixel_format>& ImcCapacity::GetOutputFormats() const
{
    return table_->outputFormats;
}

const ImcCapacityTable* ImcCapacity::GetImcCapacityDefault() const
{
    return &DefaultTable();
}

ImcParaChecker::ImcParaChecker(const ImcCapacity& capacity, uint32_t mode) : capacity_(&capacity), mode_(mode) {}

const ImcCapacity& ImcParaChecker::GetCapacity() const
{
    return *capacity_;
}

uint32_t ImcParaChecker::GetMode() const
{
    return mode_;
}

}  // namespace Imc
}  // namespace Vixo
