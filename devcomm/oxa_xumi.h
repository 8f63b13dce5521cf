#ifndef DEVCOMM_OXA_XUMI_H
#define DEVCOMM_OXA_XUMI_H

// Device ids from the driver: device count, logical and physical ids, the platform. All give 0 on
// success and -1 on failure unless stated.

#include "oxa_types.h"

#include <vector>

namespace Oxa {

// Slots of the layer's device id space (ids 0 .. 1123).
constexpr uint32_t OXA_DEV_ID_SLOTS = 1124;
// The driver names at most this many logical ids.
constexpr uint32_t OXA_DRIVER_DEV_IDS = 64;

// True for a virtual function id: 32 to 63.
OXA_EXPORT bool CheckVfId(uint32_t vfId);
// Device count and logical ids; `len` must be 1124. `ids` holds at least `len` entries afterwards;
// those the driver did not fill are 0.
OXA_EXPORT int IdeGetDevList(uint32_t* devNum, std::vector<uint32_t>& ids, uint32_t len);
// Device count and the physical id of each device, in logical-id order.
OXA_EXPORT int IdeGetPhyDevList(uint32_t* devNum, std::vector<uint32_t>& phyIds, uint32_t len);
// The logical id whose physical id is `phyId`, found by walking the device list.
OXA_EXPORT int IdeGetLogIdByPhyId(uint32_t phyId, uint32_t* logId);
// The same, asked from the driver directly.
OXA_EXPORT int OxaGetLogIdByPhyId(uint32_t phyId, uint32_t* logId);
// Platform information; a driver that cannot tell leaves `info` as it was and gives 0.
OXA_EXPORT int DrvGetPlatformInfo(uint32_t& info);

}  // namespace Oxa

#endif
