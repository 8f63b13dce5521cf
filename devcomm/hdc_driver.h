#ifndef DEVCOMM_HDC_DRIVER_H
#define DEVCOMM_HDC_DRIVER_H

// The driver's channel, epoll and device functions, bound when the library is loaded from a driver
// library the process has already loaded. The references are weak: without a driver they stay
// NULL and every call through HDC_DRV fails with DRV_ERROR_NOT_SUPPORT instead of crashing.

#include "oxa_log.h"
#include "velmar_hal/driver.h"

#pragma weak drvHdcClientCreate
#pragma weak drvHdcClientDestroy
#pragma weak drvHdcServerCreate
#pragma weak drvHdcServerDestroy
#pragma weak drvHdcSessionAccept
#pragma weak drvHdcSessionConnect
#pragma weak halHdcSessionConnectEx
#pragma weak drvHdcSetSessionReference
#pragma weak drvHdcSessionClose
#pragma weak drvHdcGetCapacity
#pragma weak drvHdcAllocMsg
#pragma weak drvHdcFreeMsg
#pragma weak drvHdcReuseMsg
#pragma weak drvHdcAddMsgBuffer
#pragma weak drvHdcGetMsgBuffer
#pragma weak halHdcSend
#pragma weak halHdcRecv
#pragma weak halHdcGetSessionAttr
#pragma weak drvHdcEpollCreate
#pragma weak drvHdcEpollClose
#pragma weak drvHdcEpollCtl
#pragma weak drvHdcEpollWait
#pragma weak drvGetDevNum
#pragma weak drvGetDeviceLocalIDs
#pragma weak drvDeviceGetPhyIdByIndex
#pragma weak drvDeviceGetIndexByPhyId
#pragma weak drvGetPlatformInfo

namespace Oxa {

template <typename... Params, typename... Args>
int DrvCall(drvError_t (*func)(Params...), const char* name, Args... args)
{
    if (func == nullptr) {
        OXA_LOGE("driver function %s is not loaded", name);
        return DRV_ERROR_NOT_SUPPORT;
    }
    return static_cast<int>(func(args...));
}

}  // namespace Oxa

// Calls a driver function by name; its result as int.
#define HDC_DRV(func, ...) Oxa::DrvCall(&func, #func, ##__VA_ARGS__)

#endif
