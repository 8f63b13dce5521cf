// Device ids of the driver stand-in: logical ids and their physical ids.
#include "hdc_state.h"

using velmar_hal::Finish;
using velmar_hal::HdcCall;
using velmar_hal::State;
using velmar_hal::TakeFault;

namespace velmar_hal {

// The caller must already hold State().mutex: it is a plain std::mutex, so locking it again here
// would hang. A list stored by SetDeviceIds is returned as it stands, even an empty one.
std::vector<uint32_t> DeviceIdsLocked()
{
    if (State().deviceIds) {
        return *State().deviceIds;
    }
    std::vector<uint32_t> ids;
    uint32_t count = CurrentDevNum();
    // Without a set list the ids are 0 up to the device count, capped at 64: a count of 3 gives 0,
    // 1, 2, and a count of 100 gives 0 to 63.
    for (uint32_t i = 0; i < count && i < 64U; ++i) {
        ids.push_back(i);
    }
    return ids;
}

namespace {

// False leaves *phyId untouched. The id must be in the current list, so a number mapped by
// SetPhysicalId alone does not make a device known.
bool PhyIdOf(uint32_t logId, uint32_t* phyId)
{
    for (uint32_t id : DeviceIdsLocked()) {
        if (id == logId) {
            auto it = State().phyIds.find(logId);
            *phyId = it == State().phyIds.end() ? logId : it->second;
            return true;
        }
    }
    return false;
}

}  // namespace

void SetDeviceIds(const std::vector<uint32_t>& ids)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().deviceIds = ids;
}

void SetPhysicalId(uint32_t logId, uint32_t phyId)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().phyIds[logId] = phyId;
}

}  // namespace velmar_hal

extern "C" {

drvError_t drvGetDeviceLocalIDs(uint32_t* devices, uint32_t len)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    if (devices == nullptr) {
        return Finish(HdcCall::GetDeviceLocalIds, {len}, DRV_ERROR_INVALID_VALUE);
    }
    drvError_t code = TakeFault(HdcCall::GetDeviceLocalIds).code;
    if (code == DRV_ERROR_NONE) {
        std::vector<uint32_t> ids = velmar_hal::DeviceIdsLocked();
        // Copies up to the shorter of the two lengths. With len 4 and ids 0 and 1, entries 2 and 3
        // keep what they held and the call still succeeds.
        for (uint32_t i = 0; i < len && i < ids.size(); ++i) {
            devices[i] = ids[i];
        }
    }
    return Finish(HdcCall::GetDeviceLocalIds, {len}, code);
}

drvError_t drvDeviceGetPhyIdByIndex(uint32_t devIndex, uint32_t* phyId)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    drvError_t code = phyId == nullptr ? DRV_ERROR_INVALID_VALUE : TakeFault(HdcCall::GetPhyIdByIndex).code;
    if (code == DRV_ERROR_NONE && !velmar_hal::PhyIdOf(devIndex, phyId)) {
        code = DRV_ERROR_INVALID_VALUE;
    }
    return Finish(HdcCall::GetPhyIdByIndex, {devIndex}, code);
}

drvError_t drvDeviceGetIndexByPhyId(uint32_t phyId, uint32_t* devIndex)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    drvError_t code = devIndex == nullptr ? DRV_ERROR_INVALID_VALUE : TakeFault(HdcCall::GetIndexByPhyId).code;
    if (code == DRV_ERROR_NONE) {
        // Starts from failure, which the first match clears. With ids 0 and 1 and logical 0 mapped
        // to 5, phyId 5 gives 0, 1 gives 1, and 0 is refused. When two logical ids share a
        // physical id, the one earlier in the list wins.
        code = DRV_ERROR_INVALID_VALUE;
        for (uint32_t id : velmar_hal::DeviceIdsLocked()) {
            uint32_t phy = 0;
            if (velmar_hal::PhyIdOf(id, &phy) && phy == phyId) {
                *devIndex = id;
                code = DRV_ERROR_NONE;
                break;
            }
        }
    }
    return Finish(HdcCall::GetIndexByPhyId, {phyId}, code);
}

}
