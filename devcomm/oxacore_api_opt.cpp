/*
 * Creates a new option for the type on each call and offers it to the process-wide manager;
 * failure to create or register it gives -1.
 */
#include "oxacore_api_opt.h"

#include <memory>

#include "create_func.h"
#include "oxa_comm_opt_manager.h"
#include "oxa_log.h"

namespace Oxa {

int RegisterCommOpt(OptType type)
{
    std::unique_ptr<OxaCommOpt> opt = CreateOxaCommOpt(type);
    if (opt == nullptr) {
        OXA_LOGE("create hdc commopt exception");
        return -1;
    }
    if (!OxaCommOptManager::Instance().CommOptsRegister(opt)) {
        OXA_LOGE("register hdc failed");
        return -1;
    }
    return 0;
}

}  // namespace Oxa
