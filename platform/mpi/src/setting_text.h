#ifndef MPI_STANDIN_SETTING_TEXT_H
#define MPI_STANDIN_SETTING_TEXT_H

// How the executors write the values a setter received into their settings, so tests can compare
// them exactly: doubles with 17 significant digits, floats with 9, pictures field by field.

#include <string>

#include "qvl_vixo_mpi/imc_types.h"

namespace mpi_standin {

std::string DoubleText(double value);
std::string FloatText(float value);
std::string PointerText(const void* value);
// "addr=0x.. size=.. w=.. h=.. ws=.. hs=.. fmt=.."
std::string PicText(const zu_imc_pic_info& pic);

}  // namespace mpi_standin

#endif
