/*
 * Describes one Gaussian blur as a fixed 128-byte record and declares the executor that checks
 * such a record or takes it as its parameters, with compile-time checks pinning the layout.
 */
#ifndef QVL_VIXO_MPI_BLUR_EXECUTOR_H
#define QVL_VIXO_MPI_BLUR_EXECUTOR_H

// Gaussian blur of one picture.

#include <cstddef>
#include <cstdint>

#include "qvl_vixo_mpi/imc_executor.h"

// border_type: 0 constant (filled with fill_value), 2 reflect.
struct zu_gaussian_blur_param {
    zu_imc_pic_info src;
    zu_imc_pic_info dst;
    uint32_t kernel_width;
    uint32_t kernel_height;
    double sigma_x;
    double sigma_y;
    uint32_t border_type;
    // Fills bytes 92 to 95, so the doubles after it start at 96, a multiple of 8, without hidden
    // padding.
    uint32_t reserved0;
    double fill_value[3];
    uint32_t reserved[2];
};
// The last field starts at 120 and holds two 4-byte words, which gives 128.
static_assert(sizeof(zu_gaussian_blur_param) == 128, "blur record is 128 bytes");
static_assert(offsetof(zu_gaussian_blur_param, dst) == 32, "destination follows the source picture");
static_assert(offsetof(zu_gaussian_blur_param, kernel_width) == 64, "kernel size follows the pictures");
static_assert(offsetof(zu_gaussian_blur_param, sigma_x) == 72, "sigmas follow the kernel size");
static_assert(offsetof(zu_gaussian_blur_param, border_type) == 88, "border type follows the sigmas");
static_assert(offsetof(zu_gaussian_blur_param, fill_value) == 96, "fill values follow the border type");
static_assert(offsetof(zu_gaussian_blur_param, reserved) == 120, "reserved words close the record");

namespace Vixo {
namespace Imc {

class BlurExecutor : public OperatorExecutor {
public:
    using OperatorExecutor::OperatorExecutor;
    const char* Name() const override;

    // Const, unlike SetGaussianParam, and takes the record as an argument, so it can be called
    // before any parameters are set.
    bool CheckGaussianParamForGraph(const zu_gaussian_blur_param& param) const;

    int32_t SetGaussianParam(const zu_gaussian_blur_param& param);
};

}  // namespace Imc
}  // namespace Vixo

#endif
