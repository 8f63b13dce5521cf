/*
 * Asks the driver for device counts, logical ids and physical ids, and hands them out as plain
 * lists and lookups. IdeGetPhyDevList and IdeGetLogIdByPhyId both start from IdeGetDevList, which
 * reads the count first and the ids second, and then translate one id at a time.
 * OxaGetLogIdByPhyId and DrvGetPlatformInfo need a single driver call. Nothing is remembered
 * between calls, so every lookup asks the driver again.
 */
#include "oxa_xumi.h"

#include "hdc_driver.h"

#include <algorithm>

namespace Oxa {
namespace {

// Devices whose ids the driver reported: a count above what it names never adds made-up ids.
uint32_t ReportedDevices(uint32_t devNum)
{
    // A count of 3 stays 3, while a count of 100 becomes 64, the number of ids requested in
    // IdeGetDevList.
    return std::min(devNum, OXA_DRIVER_DEV_IDS);
}

bool ListArgsValid(const uint32_t* devNum, uint32_t len)
{
    if (devNum == nullptr) {
        OXA_LOGE("devNum is nullptr");
        return false;
    }
    // The length must match exactly; a smaller one is refused as well as a larger one.
    if (len != OXA_DEV_ID_SLOTS) {
        OXA_LOGE("len is invalid");
        return false;
    }
    return true;
}

}  // namespace

bool CheckVfId(uint32_t vfId)
{
    return vfId >= 32U && vfId < 64U;
}

int IdeGetDevList(uint32_t* devNum, std::vector<uint32_t>& ids, uint32_t len)
{
    if (!ListArgsValid(devNum, len)) {
        return -1;
    }
    int ret = HDC_DRV(drvGetDevNum, devNum);
    if (ret != DRV_ERROR_NONE) {
        OXA_LOGE("Get physical device number failed, err: %d", ret);
        return -1;
    }
    // The count has already been stored, but no ids are fetched for it. Success therefore does not
    // mean that there are devices: callers look at *devNum before they use an id.
    if (*devNum == 0 || *devNum > OXA_DEV_ID_SLOTS) {
        return 0;
    }
    // The vector only grows, and it does so before the driver writes through ids.data(), so there
    // is room for the 64 ids asked for.
    if (ids.size() < len) {
        ids.resize(len, 0U);
    }
    ret = HDC_DRV(drvGetDeviceLocalIDs, ids.data(), OXA_DRIVER_DEV_IDS);
    if (ret != DRV_ERROR_NONE) {
        OXA_LOGE("get device IDs failed, err: %d", ret);
        return -1;
    }
    return 0;
}

int IdeGetPhyDevList(uint32_t* devNum, std::vector<uint32_t>& phyIds, uint32_t len)
{
    if (!ListArgsValid(devNum, len)) {
        return -1;
    }
    std::vector<uint32_t> ids(OXA_DEV_ID_SLOTS, 0U);
    int ret = IdeGetDevList(devNum, ids, len);
    if (ret != 0) {
        OXA_LOGE("IdeGetDevList failed, ret: %d", ret);
        return -1;
    }
    if (phyIds.size() < len) {
        phyIds.resize(len, 0U);
    }
    // A count of 2000 becomes 0 and skips the loop, because no ids were fetched for it; 1124
    // becomes 64.
    uint32_t count = *devNum > OXA_DEV_ID_SLOTS ? 0U : ReportedDevices(*devNum);
    for (uint32_t i = 0; i < count; ++i) {
        ret = HDC_DRV(drvDeviceGetPhyIdByIndex, ids[i], &phyIds[i]);
        if (ret != DRV_ERROR_NONE) {
            OXA_LOGE("drvDeviceGetPhyIdByIndex devIds: %u failed, err: %d", ids[i], ret);
            return -1;
        }
    }
    return 0;
}

int IdeGetLogIdByPhyId(uint32_t phyId, uint32_t* logId)
{
    if (logId == nullptr) {
        OXA_LOGE("logId is nullptr");
        return -1;
    }
    uint32_t devNum = 0;
    std::vector<uint32_t> ids(OXA_DEV_ID_SLOTS, 0U);
    if (IdeGetDevList(&devNum, ids, OXA_DEV_ID_SLOTS) != 0) {
        OXA_LOGE("IdeGetDevList failed");
        return -1;
    }
    // IdeGetDevList gives 0 for these counts, but here there is no list to search, so the lookup
    // fails.
    if (devNum == 0 || devNum > OXA_DEV_ID_SLOTS) {
        return -1;
    }
    for (uint32_t i = 0; i < ReportedDevices(devNum); ++i) {
        uint32_t phy = 0;
        int ret = HDC_DRV(drvDeviceGetPhyIdByIndex, ids[i], &phy);
        if (ret != DRV_ERROR_NONE) {
            OXA_LOGE("drvDeviceGetPhyIdByIndex devIds: %u failed, err: %d", ids[i], ret);
            return -1;
        }
        // The first match ends the walk, and *logId is written only then; on failure it keeps its
        // old value.
        if (phy == phyId) {
            OXA_LOGI("the logical ID(%u) is a corresponding physical ID(%u)", ids[i], phyId);
            *logId = ids[i];
            return 0;
        }
    }
    return -1;
}

int OxaGetLogIdByPhyId(uint32_t phyId, uint32_t* logId)
{
    if (phyId > OXA_DEV_ID_SLOTS || logId == nullptr) {
        return -1;
    }
    int ret = HDC_DRV(drvDeviceGetIndexByPhyId, phyId, logId);
    if (ret != DRV_ERROR_NONE) {
        OXA_LOGE("drvDeviceGetIndexByPhyId devIds: %u failed, err: %d", phyId, ret);
        return -1;
    }
    return 0;
}

int DrvGetPlatformInfo(uint32_t& info)
{
    int ret = HDC_DRV(drvGetPlatformInfo, &info);
    if (ret != DRV_ERROR_NONE && ret != DRV_ERROR_NOT_SUPPORT) {
        OXA_LOGE("Failed to drvGetPlatformInfo, ret=%d", ret);
        return -1;
    }
    return 0;
}

}  // namespace Oxa
