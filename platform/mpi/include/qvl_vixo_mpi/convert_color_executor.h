#ifndef QVL_VIXO_MPI_CONVERT_COLOR_EXECUTOR_H
#define QVL_VIXO_MPI_CONVERT_COLOR_EXECUTOR_H

// Colour-space conversion of one picture into the destination picture's pixel format.

#include <cstddef>
#include <cstdint>

#include "qvl_vixo_mpi/imc_executor.h"

// A caller's own conversion matrix (Q10 fixed point) with the biases added before and after it.
struct zu_csc_conf {
    int32_t matrix[9];
    int32_t input_bias[3];
    int32_t output_bias[3];
};
static_assert(sizeof(zu_csc_conf) == 60, "conversion record is fifteen 32-bit values");
static_assert(offsetof(zu_csc_conf, input_bias) == 36, "input biases follow the matrix");
static_assert(offsetof(zu_csc_conf, output_bias) == 48, "output biases come last");

namespace Vixo {
namespace Imc {

class ConvertColorExecutor : public OperatorExecutor {
public:
    using OperatorExecutor::OperatorExecutor;
    const char* Name() const override;

    // True when the pictures and settings can be converted.
    bool CheckUserPara() const;
    // `csc` null: the library's own conversion for the two pixel formats.
    int32_t SetUserPara(bool fullRange, zu_imc_pic_info& dst, const zu_csc_conf* csc);
};

}  // namespace Imc
}  // namespace Vixo

#endif
