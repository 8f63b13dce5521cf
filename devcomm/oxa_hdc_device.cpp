/*
 * Lists the enabled devices, filling the inherited map on demand under a lock that makes
 * concurrent listings take turns.
 */
#include "oxa_hdc_device.h"

#include "oxa_xumi.h"

#include <algorithm>

namespace Oxa {

void OxaHdcDevice::GetAllEnableDevices(int mode, int vfId, std::vector<std::string>& devices)
{
    devices.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    // A listing that fails or names no device leaves the map empty, so the next call asks again.
    // Once an id is in, later calls ignore `mode` and `vfId`.
    if (NoDevice()) {
        if (mode != 0) {
            if (vfId >= 0 && CheckVfId(static_cast<uint32_t>(vfId))) {
                InitDevice(std::to_string(vfId));
            }
        } else {
            uint32_t count = 0;
            std::vector<uint32_t> ids(OXA_DEV_ID_SLOTS, 0U);
            if (IdeGetDevList(&count, ids, OXA_DEV_ID_SLOTS) == 0) {
                // Only the ids the driver named: a larger count would add id 0 again and again.
                uint32_t named = std::min(std::min(count, OXA_DEV_ID_SLOTS), OXA_DRIVER_DEV_IDS);
                for (uint32_t i = 0; i < named; ++i) {
                    InitDevice(std::to_string(ids[i]));
                }
            }
        }
    }
    GetEnableDevices(devices);
}

}  // namespace Oxa
