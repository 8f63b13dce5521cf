#ifndef DEVCOMM_OXA_DEVICE_H
#define DEVCOMM_OXA_DEVICE_H

// Known device ids, as decimal text, each up or suspended. None of these members locks: callers
// keep notifications and listings from overlapping.

#include "oxa_types.h"

#include <map>
#include <string>
#include <vector>

namespace Oxa {

enum DeviceState {
    DEVICE_STATE_UP = 1,
    DEVICE_STATE_SUSPEND = 2,
};

class OXA_EXPORT OxaDevice {
public:
    virtual ~OxaDevice() = default;
    // Fills `devices` with the enabled ids.
    virtual void GetAllEnableDevices(int mode, int vfId, std::vector<std::string>& devices) = 0;

    void EnableNotify(const std::string& devId);
    void DisableNotify(const std::string& devId);
    // Appends every enabled id, in id-text order; `devices` is not cleared first.
    void GetEnableDevices(std::vector<std::string>& devices) const;
    // Replaces `devices` with every suspended id.
    void GetDisableDevices(std::vector<std::string>& devices) const;
    bool NoDevice() const;
    // A new id starts up; a known one keeps its state.
    void InitDevice(const std::string& devId);

protected:
    std::map<std::string, DeviceState> devices_;
};

}  // namespace Oxa

#endif
