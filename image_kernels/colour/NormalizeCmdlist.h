#ifndef VIXO_COLOUR_NORMALIZE_CMDLIST_H
#define VIXO_COLOUR_NORMALIZE_CMDLIST_H

// The executor run both normalising op types share: the pixel-augment executor's common check
// (refused with `checkFailText`), the normalisation record, then the task descriptors.

#include <cstdint>

#include "framework/VixoSqeInfo.h"
#include "qvl_vixo_mpi/imc_processor.h"
#include "qvl_vixo_mpi/pix_aug_executor.h"

namespace Vixo {

struct NormalizePictures {
    const zu_imc_pic_info& src;
    const zu_imc_pic_info& dst;
    const Imc::ImcParaChecker& checker;
};

// 0xFFFFFFFF when the check refuses, else the builder's result.
uint32_t BuildNormalizeCmdlist(Imc::ImcProcessor& processor, const NormalizePictures& pictures,
                               const zu_normalize_config& config, VixoSqeInfoInter& sqeInfo, const char* checkFailText);

}  // namespace Vixo

#endif
