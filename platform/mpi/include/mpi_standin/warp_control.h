#ifndef MPI_STANDIN_WARP_CONTROL_H
#define MPI_STANDIN_WARP_CONTROL_H

// Test-side steering of the remap-table builder. Its calls are recorded as the check
// "GetPerspectiveLutForExCpy" (answer scripted with ScriptCheck), with one setting that lists the
// coefficients, the table record, the interpolation and the stream.

#include <cstdint>

namespace mpi_standin {

// While on, a table that is built fills its lut_size bytes at lut_address with kLutFillByte, so a
// table written into the wrong workspace block shows. The address must then be host memory of at
// least that size. Default off.
void SetLutFill(bool on);

constexpr uint8_t kLutFillByte = 0xA5;

}  // namespace mpi_standin

#endif
