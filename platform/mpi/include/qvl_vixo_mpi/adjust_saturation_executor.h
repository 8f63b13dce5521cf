#ifndef QVL_VIXO_MPI_ADJUST_SATURATION_EXECUTOR_H
#define QVL_VIXO_MPI_ADJUST_SATURATION_EXECUTOR_H

// Saturation by blending a picture with its grey version through two work pictures.

#include <cstddef>
#include <cstdint>

#include "qvl_vixo_mpi/imc_executor.h"

struct zu_imc_blending_config {
    uint32_t blending_type;
    uint32_t left_offset;
    uint32_t top_offset;
    float alpha;
    float beta;
    float gamma;
    uint32_t reserved[2];
};
static_assert(sizeof(zu_imc_blending_config) == 32, "blending record is 32 bytes");
static_assert(offsetof(zu_imc_blending_config, left_offset) == 4, "offsets follow the type");
static_assert(offsetof(zu_imc_blending_config, alpha) == 12, "weights follow the offsets");
static_assert(offsetof(zu_imc_blending_config, gamma) == 20, "gamma is the third weight");
static_assert(offsetof(zu_imc_blending_config, reserved) == 24, "reserved words close the record");

namespace Vixo {
namespace Imc {

class AdjustSaturationExecutor : public OperatorExecutor {
public:
    using OperatorExecutor::OperatorExecutor;
    const char* Name() const override;

    bool CheckUserPic() const;

    // grey: single-channel work picture; rgb: packed RGB work picture.
    int32_t SetUserPara(const zu_imc_pic_info& grey, const zu_imc_pic_info& rgb, const zu_imc_blending_config& blending);
};

}  // namespace Imc
}  // namespace Vixo

#endif
