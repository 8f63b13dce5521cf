#ifndef QVL_VIXO_MPI_CROP_RESIZE_PASTE_EXECUTOR_H
#define QVL_VIXO_MPI_CROP_RESIZE_PASTE_EXECUTOR_H

// Crop, resize, paste and border padding of one source picture. The setters that take a split flag
// (false on entry) set it when the work has to be split into several jobs.

#include <cstdint>

#include "qvl_vixo_mpi/crop_resize_records.h"
#include "qvl_vixo_mpi/imc_executor.h"

namespace Vixo {
namespace Imc {

class CropResizePaddingPasteExecutor : public OperatorExecutor {
public:
    // Destinations come with the regions.
    CropResizePaddingPasteExecutor(const zu_imc_pic_info& src, const ImcParaChecker& checker);
    CropResizePaddingPasteExecutor(const zu_imc_pic_info& src, const zu_imc_pic_info& dst,
                                   const ImcParaChecker& checker);
    ~CropResizePaddingPasteExecutor() override;
    const char* Name() const override;

    bool SetBatchCropResizeParaForGraph(const zu_imc_crop_resize_paste_region* regions, uint32_t regionNum,
                                        bool& split);
    bool SetCropParaForSplit(const zu_imc_crop_region_info& crop, bool& split);
    bool SetPaddingParaForOpKernel(const zu_imc_make_border_info& border, bool& split);
    // Scale factors 0.0 take the ratio of the two pictures.
    bool SetResizeParaForGraph(double fx, double fy, uint32_t interpolation);
};

}  // namespace Imc
}  // namespace Vixo

#endif
