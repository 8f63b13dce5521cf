/*
 * Declares an executor for hue and saturation changes that adds no state of its own: the inherited
 * constructors take the pictures and the checker, and each setter takes a separate one-double
 * record.
 */
#ifndef QVL_VIXO_MPI_HSV_EXECUTOR_H
#define QVL_VIXO_MPI_HSV_EXECUTOR_H

// HSV executor: hue and saturation adjustment of one picture.

#include <cstdint>

#include "qvl_vixo_mpi/imc_executor.h"

struct zu_hue_config {
    double delta;
};
static_assert(sizeof(zu_hue_config) == 8, "hue record is one double");

struct zu_saturation_config {
    double factor;
};
static_assert(sizeof(zu_saturation_config) == 8, "saturation record is one double");

namespace Vixo {
namespace Imc {

class HsvExecutor : public OperatorExecutor {
public:
    using OperatorExecutor::OperatorExecutor;
    const char* Name() const override;

    bool CheckUserPicForGraph() const;

    int32_t SetHuePara(const zu_hue_config& config);
    int32_t SetSatPara(const zu_saturation_config& config);
};

}  // namespace Imc
}  // namespace Vixo

#endif
