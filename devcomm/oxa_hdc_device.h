#ifndef DEVCOMM_OXA_HDC_DEVICE_H
#define DEVCOMM_OXA_HDC_DEVICE_H

// The channel's device tracker: its id map is filled once from the driver.

#include "oxa_device.h"

#include <mutex>

namespace Oxa {

class OXA_EXPORT OxaHdcDevice : public OxaDevice {
public:
    // mode 0: the devices the driver lists; any other mode: the virtual function `vfId` alone.
    void GetAllEnableDevices(int mode, int vfId, std::vector<std::string>& devices) override;

private:
    std::mutex mutex_;
};

}  // namespace Oxa

#endif
