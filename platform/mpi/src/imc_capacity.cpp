/*
 * Serves capacity limits and pixel format lists from a table reached through a pointer. The
 * getters for single entries go through Table(), which aborts the process while that pointer is
 * null, so a table must be set before the first such lookup. GetImcCapacityDefault does not depend
 * on the pointer and can be called at any time. ImcParaChecker pairs a capacity with a mode and
 * passes both on to the executors that hold it.
 */
#include "qvl_vixo_mpi/imc_capacity.h"

#include <cstdio>
#include <cstdlib>

namespace Vixo {
namespace Imc {
namespace {

const ImcCapacityTable& DefaultTable()
{
    // The values are positional and must follow the member order of ImcCapacityTable. The static
    // is built once, on first use, and C++ makes that first use thread-safe.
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

ImcCapacity::ImcCapacity() : defaultTable_(DefaultTable()) {}
ImcCapacity::~ImcCapacity() = default;

// A lookup through a table never set is the caller's fault; the stand-in says so instead of
// reading through a null pointer.
const ImcCapacityTable& ImcCapacity::Table() const
{
    if (table_ == nullptr) {
        std::fprintf(stderr, "ImcCapacity: lookup before the capacity table was set\n");
        std::abort();
    }
    return *table_;
}

const ImcResolutionLimit& ImcCapacity::GetResolutionLimit() const
{
    return Table().resolutionLimit;
}

const ImcResolutionLimit& ImcCapacity::GetResolutionLimit32k() const
{
    return Table().resolutionLimit32k;
}

const ImcResolutionLimit& ImcCapacity::GetResolutionLimit16k() const
{
    return Table().resolutionLimit16k;
}

const ImcResolutionLimit& ImcCapacity::GetResolutionLimit4k() const
{
    return Table().resolutionLimit4k;
}

const ImcStrideLimit& ImcCapacity::GetStrideLimit() const
{
    return Table().strideLimit;
}

bool ImcCapacity::IsCheckPicBuffer() const
{
    return Table().checkPicBuffer;
}

const std::vector<zu_pixel_format>& ImcCapacity::GetInputFormats() const
{
    return Table().inputFormats;
}

const std::vector<zu_pixel_format>& ImcCapacity::GetOutputFormats() const
{
    return Table().outputFormats;
}

const ImcCapacityTable* ImcCapacity::GetImcCapacityDefault() const
{
    return &defaultTable_;
}

// Keeps the address and not a copy, so the capacity must outlive the checker and every executor
// that reads through it.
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
