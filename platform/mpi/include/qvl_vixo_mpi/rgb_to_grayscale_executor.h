#ifndef QVL_VIXO_MPI_RGB_TO_GRAYSCALE_EXECUTOR_H
#define QVL_VIXO_MPI_RGB_TO_GRAYSCALE_EXECUTOR_H

// Grey version of an RGB picture, written with one or three channels.

#include <cstdint>

#include "qvl_vixo_mpi/imc_executor.h"

namespace Vixo {
namespace Imc {

class RgbToGrayscaleExecutor : public OperatorExecutor {
public:
    using OperatorExecutor::OperatorExecutor;
    const char* Name() const override;

    // workSpace: device memory for the three-channel result's grey plane (null for one channel).
    int32_t SetRgbToGrayscaleParams(int32_t outputChannels, void* workSpace);
};

}  // namespace Imc
}  // namespace Vixo

#endif
