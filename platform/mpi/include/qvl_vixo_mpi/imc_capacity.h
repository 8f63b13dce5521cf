#ifndef QVL_VIXO_MPI_IMC_CAPACITY_H
#define QVL_VIXO_MPI_IMC_CAPACITY_H

// Capacity descriptions (limits and format lists) the executors consult through a parameter checker.

#include <cstdint>
#include <vector>

#include "qvl_vixo_mpi/imc_types.h"

namespace Vixo {
namespace Imc {

struct ImcResolutionLimit {
    uint32_t widthAlign;
    uint32_t heightAlign;
    uint32_t maxWidth;
    uint32_t maxHeight;
};
static_assert(sizeof(ImcResolutionLimit) == 16, "resolution limit is four 32-bit values");

struct ImcStrideLimit {
    uint32_t widthAlign;
    uint32_t heightAlign;
};
static_assert(sizeof(ImcStrideLimit) == 8, "stride limit is two 32-bit values");

// The library's default capacity table.
struct ImcCapacityTable {
    ImcResolutionLimit resolutionLimit;
    ImcResolutionLimit resolutionLimit32k;
    ImcResolutionLimit resolutionLimit16k;
    ImcResolutionLimit resolutionLimit4k;
    ImcStrideLimit strideLimit;
    bool checkPicBuffer;
    std::vector<zu_pixel_format> inputFormats;
    std::vector<zu_pixel_format> outputFormats;
};

// Every lookup answers from the table `table_` points to. The base constructor leaves it unset:
// a derived capacity points it at a table, normally the one GetImcCapacityDefault() gives. That
// default belongs to each object (the library fills it per object), so a pointer taken from
// another object's default is not this object's table.
class ImcCapacity {
public:
    ImcCapacity();
    virtual ~ImcCapacity();

    virtual const ImcResolutionLimit& GetResolutionLimit() const;
    virtual const ImcResolutionLimit& GetResolutionLimit32k() const;
    virtual const ImcResolutionLimit& GetResolutionLimit16k() const;
    virtual const ImcResolutionLimit& GetResolutionLimit4k() const;
    virtual const ImcStrideLimit& GetStrideLimit() const;
    virtual bool IsCheckPicBuffer() const;
    virtual const std::vector<zu_pixel_format>& GetInputFormats() const;
    virtual const std::vector<zu_pixel_format>& GetOutputFormats() const;

    const ImcCapacityTable* GetImcCapacityDefault() const;

protected:
    const ImcCapacityTable* table_ = nullptr;

private:
    const ImcCapacityTable& Table() const;

    ImcCapacityTable defaultTable_;
};

class ImcParaChecker {
public:
    explicit ImcParaChecker(const ImcCapacity& capacity, uint32_t mode = 0);
    const ImcCapacity& GetCapacity() const;
    uint32_t GetMode() const;

private:
    const ImcCapacity* capacity_;
    uint32_t mode_;
};

}  // namespace Imc
}  // namespace Vixo

#endif
