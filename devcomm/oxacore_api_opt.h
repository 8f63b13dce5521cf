#ifndef DEVCOMM_OXACORE_API_OPT_H
#define DEVCOMM_OXACORE_API_OPT_H

// What every sending function of the C interface does first: make sure an option of the type is
// registered. The first registration of a type wins; a later option is dropped again.

#include "oxacore_api.h"

namespace Oxa {

// 0, or -1 with the reason logged.
OXA_EXPORT int RegisterCommOpt(OptType type);

}  // namespace Oxa

#endif
