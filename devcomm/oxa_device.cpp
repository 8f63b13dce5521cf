/*
 * Keeps a state for each device id in an ordered map. InitDevice is what adds ids; the
 * notifications only switch ids already there and ignore unknown ones, and the listings filter the
 * map by state.
 */
#include "oxa_device.h"

#include "oxa_log.h"

namespace Oxa {

void OxaDevice::EnableNotify(const std::string& devId)
{
    auto it = devices_.find(devId);
    // Acts on a change only, so repeated notifications log nothing.
    if (it != devices_.end() && it->second != DEVICE_STATE_UP) {
        it->second = DEVICE_STATE_UP;
        OXA_LOGI("device %s going up.", devId.c_str());
    }
}

void OxaDevice::DisableNotify(const std::string& devId)
{
    auto it = devices_.find(devId);
    if (it != devices_.end() && it->second != DEVICE_STATE_SUSPEND) {
        it->second = DEVICE_STATE_SUSPEND;
        OXA_LOGI("device %s going suspend.", devId.c_str());
    }
}

void OxaDevice::GetEnableDevices(std::vector<std::string>& devices) const
{
    for (const auto& entry : devices_) {
        if (entry.second == DEVICE_STATE_UP) {
            devices.push_back(entry.first);
        }
    }
}

void OxaDevice::GetDisableDevices(std::vector<std::string>& devices) const
{
    devices.clear();
    for (const auto& entry : devices_) {
        if (entry.second == DEVICE_STATE_SUSPEND) {
            devices.push_back(entry.first);
        }
    }
}

bool OxaDevice::NoDevice() const
{
    return devices_.empty();
}

void OxaDevice::InitDevice(const std::string& devId)
{
    // `emplace` leaves an existing entry alone, so initialising a suspended device again does not
    // bring it up.
    devices_.emplace(devId, DEVICE_STATE_UP);
}

}  // namespace Oxa
