#ifndef QVL_VIXO_MPI_PIX_AUG_EXECUTOR_H
#define QVL_VIXO_MPI_PIX_AUG_EXECUTOR_H

// Pixel-augment executor: brightness, contrast and per-channel normalisation of one picture.

#include <cstddef>
#include <cstdint>

#include "qvl_vixo_mpi/imc_executor.h"

// out = in * multiplier + addend.
struct zu_brightness_config {
    double multiplier;
    double addend;
};
static_assert(sizeof(zu_brightness_config) == 16, "brightness record is two doubles");
static_assert(offsetof(zu_brightness_config, addend) == 8, "addend follows the multiplier");

// Contrast by `factor` around a per-channel mean.
struct zu_contrast_config {
    double factor;
    double mean[3];
};
static_assert(sizeof(zu_contrast_config) == 32, "contrast record is four doubles");
static_assert(offsetof(zu_contrast_config, mean) == 8, "means follow the factor");

// out = (in - mean[c]) / divisor[c] for up to four channels.
struct zu_normalize_config {
    double mean[4];
    double divisor[4];
};
static_assert(sizeof(zu_normalize_config) == 64, "normalisation record is eight doubles");
static_assert(offsetof(zu_normalize_config, divisor) == 32, "divisors follow the four means");

namespace Vixo {
namespace Imc {

class PixAugExecutor : public OperatorExecutor {
public:
    using OperatorExecutor::OperatorExecutor;
    const char* Name() const override;

    bool CheckCommonPara() const;
    // Both formats must be among the capacity's input and output formats.
    bool CheckSupportedPicFmtForGraph(zu_pixel_format srcFormat, zu_pixel_format dstFormat) const;

    int32_t SetBrightnessParam(const zu_brightness_config& config);
    int32_t SetContrastParam(const zu_contrast_config& config);
    int32_t SetNormalizeParam(const zu_normalize_config& config);
};

}  // namespace Imc
}  // namespace Vixo

#endif
