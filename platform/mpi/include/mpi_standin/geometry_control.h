#ifndef MPI_STANDIN_GEOMETRY_CONTROL_H
#define MPI_STANDIN_GEOMETRY_CONTROL_H

// Test-side view of the stand-in's crop, resize, paste, pad and split executors: every setter,
// check and block-dimension call in order with the values it was given, how many executors of each
// class were made and destroyed, and scripted answers and split outcomes. Product code never
// includes this header.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qvl_vixo_mpi/crop_resize_records.h"
#include "qvl_vixo_mpi/transform_types.h"

namespace mpi_standin {

struct GeometryCall {
    std::string executor;  // the executor class
    std::string method;    // "SetBatchCropResizeParaForGraph", "SetBlkDimNum", ...
    zu_imc_pic_info src;   // the executor's pictures; an executor made from its source alone
    zu_imc_pic_info dst;   // has a zero destination
    const void* checker;
    std::vector<zu_imc_crop_resize_paste_region> regions;  // the batch, up to its count
    uint32_t regionNum;
    zu_imc_crop_region_info crop;
    zu_imc_make_border_info border;
    double fx;
    double fy;
    uint32_t interpolation;
    bool splitIn;   // the split flag as the caller handed it in
    bool splitOut;  // as the setter left it
    bool result;
    zu_flip_mode flipMode;           // flip: SetUserPara
    uint32_t inPos;
    uint32_t outPos;
    zu_transform_matrix matrix;      // warp: SetWarpAffineParams
    zu_transform_config config;      // warp: SetWarpAffineParams, SetRemapPara
    zu_remap_lut lut;                // warp: SetRemapPara, GetPerspectiveLutForExCpy
    std::vector<double> coeffs;      // GetPerspectiveLutForExCpy, with interpolation and stream
    void* stream;
};

std::vector<GeometryCall> GeometryCalls();
// The calls of one method, oldest first.
std::vector<GeometryCall> GeometryCallsOf(const std::string& method);

// How the named setter or check answers until Reset: its result and, for the setters that take a
// split flag, whether it sets the flag.
void ScriptGeometry(const std::string& method, bool result, bool setSplit = false);

// While on, a remap table that GetPerspectiveLutForExCpy builds fills its lut_size bytes at
// lut_address with kLutFillByte, so a table written into the wrong workspace block shows; the
// address must then be host memory of that size. Off after Reset.
void SetLutFill(bool on);
constexpr uint8_t kLutFillByte = 0xA5;

// Executors of the class made and destroyed since Reset, while recording was on.
size_t ExecutorsMade(const std::string& executor);
size_t ExecutorsDestroyed(const std::string& executor);

}  // namespace mpi_standin

#endif
