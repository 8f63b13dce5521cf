#ifndef VELMAR_HAL_DRIVER_H
#define VELMAR_HAL_DRIVER_H

// The accelerator driver library: platform and device queries.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum tagDrvError {
    DRV_ERROR_NONE = 0,
    DRV_ERROR_INVALID_VALUE = 1,
    DRV_ERROR_INNER_ERR = 7,
    DRV_ERROR_NOT_SUPPORT = 0xFFFE,
} drvError_t;

// 1 on the host side.
#define DRV_PLATFORM_HOST 1U

drvError_t drvGetPlatformInfo(uint32_t* info);
drvError_t drvGetDevNum(uint32_t* num);
drvError_t halGetAPIVersion(uint32_t* version);

#ifdef __cplusplus
}
#endif

#endif
