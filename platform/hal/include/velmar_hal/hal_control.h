#ifndef VELMAR_HAL_HAL_CONTROL_H
#define VELMAR_HAL_HAL_CONTROL_H

// Test-side control of the driver stand-in. Product code never includes this header.
//
// Each query answers with a result code and, on result 0, a value. A test sets them here; a child
// process that cannot be reached this way takes them from the environment, read at every call:
//   VELMAR_HAL_STANDIN_PLATFORM, VELMAR_HAL_STANDIN_PLATFORM_RESULT      (default 1, 0)
//   VELMAR_HAL_STANDIN_DEV_NUM, VELMAR_HAL_STANDIN_DEV_NUM_RESULT        (default 1, 0)
//   VELMAR_HAL_STANDIN_API_VERSION, VELMAR_HAL_STANDIN_API_VERSION_RESULT (default 467734, 0)
// A value set here wins over the environment until ResetAnswers().
// A driver without halGetAPIVersion or drvGetPlatformInfo is the library of the same name in
// lib/hal_variants/without_<symbol>/.

#include "velmar_hal/driver.h"

namespace velmar_hal {

enum class Query { PlatformInfo, DevNum, ApiVersion };

void SetAnswer(Query query, drvError_t result, uint32_t value);
void ResetAnswers();
// Number of calls of the query so far.
unsigned long Calls(Query query);

}  // namespace velmar_hal

#endif
