/*
 * Answers the driver queries for platform, device count and API version from a table with one
 * entry per query. The exported calls go through Answer, which counts the call and asks Current
 * for a result and a value. Current takes the pair stored by SetAnswer when there is one and reads
 * the environment otherwise. CurrentDevNum uses the same path without counting, so the device id
 * list follows the device count a test has set. The entries are atomics and need no lock.
 */
#include "velmar_hal/driver.h"
#include "velmar_hal/hal_control.h"

#include "hdc_state.h"

#include <atomic>
#include <cstdlib>

namespace velmar_hal {
namespace {

struct Steer {
    const char* valueEnv;
    const char* resultEnv;
    uint32_t defaultValue;
    std::atomic<bool> overridden{false};
    std::atomic<int> result{0};
    std::atomic<uint32_t> value{0};
    std::atomic<unsigned long> calls{0};
};

// The order must match the enumerators of Query, since Of uses the enumerator's number as the
// index.
Steer g_steer[] = {
    {"VELMAR_HAL_STANDIN_PLATFORM", "VELMAR_HAL_STANDIN_PLATFORM_RESULT", DRV_PLATFORM_HOST},
    {"VELMAR_HAL_STANDIN_DEV_NUM", "VELMAR_HAL_STANDIN_DEV_NUM_RESULT", 1U},
    {"VELMAR_HAL_STANDIN_API_VERSION", "VELMAR_HAL_STANDIN_API_VERSION_RESULT", 467734U},
};

Steer& Of(Query query)
{
    return g_steer[static_cast<int>(query)];
}

uint32_t EnvNumber(const char* name, uint32_t fallback)
{
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') {
        return fallback;
    }
    // Base 0 lets the text choose its base: "16", "0x10" and "020" all give 16. Text that is not a
    // number gives 0, not the fallback.
    return static_cast<uint32_t>(std::strtoul(text, nullptr, 0));
}

// The answer a query gives now: from the test when it set one, else from the environment.
void Current(Query query, int* result, uint32_t* value)
{
    Steer& s = Of(query);
    // Pairs with the release store in SetAnswer: a reader that sees the flag also sees the result
    // and value stored before it.
    if (s.overridden.load(std::memory_order_acquire)) {
        *result = s.result.load(std::memory_order_relaxed);
        *value = s.value.load(std::memory_order_relaxed);
    } else {
        *result = static_cast<int>(EnvNumber(s.resultEnv, 0));
        *value = EnvNumber(s.valueEnv, s.defaultValue);
    }
}

drvError_t Answer(Query query, uint32_t* out)
{
    // Counted before the null check, so refused calls show up in Calls too.
    Of(query).calls.fetch_add(1, std::memory_order_relaxed);
    if (out == nullptr) {
        return DRV_ERROR_INVALID_VALUE;
    }
    int result;
    uint32_t value;
    Current(query, &result, &value);
    if (result == DRV_ERROR_NONE) {
        *out = value;
    }
    return static_cast<drvError_t>(result);
}

}  // namespace

uint32_t CurrentDevNum()
{
    int result;
    uint32_t value;
    Current(Query::DevNum, &result, &value);
    // A failing device count query reads as no devices, which leaves DeviceIdsLocked with an empty
    // default list.
    return result == DRV_ERROR_NONE ? value : 0U;
}

void SetAnswer(Query query, drvError_t result, uint32_t value)
{
    Steer& s = Of(query);
    s.result.store(result, std::memory_order_relaxed);
    s.value.store(value, std::memory_order_relaxed);
    s.overridden.store(true, std::memory_order_release);
}

void ResetAnswers()
{
    // Only the flags are cleared; the call counters run on.
    for (Steer& s : g_steer) {
        s.overridden.store(false, std::memory_order_release);
    }
}

unsigned long Calls(Query query)
{
    return Of(query).calls.load(std::memory_order_relaxed);
}

}  // namespace velmar_hal

extern "C" {

#ifndef VELMAR_HAL_WITHOUT_drvGetPlatformInfo
drvError_t drvGetPlatformInfo(uint32_t* info)
{
    return velmar_hal::Answer(velmar_hal::Query::PlatformInfo, info);
}
#endif

drvError_t drvGetDevNum(uint32_t* num)
{
    return velmar_hal::Answer(velmar_hal::Query::DevNum, num);
}

#ifndef VELMAR_HAL_WITHOUT_halGetAPIVersion
drvError_t halGetAPIVersion(uint32_t* version)
{
    return velmar_hal::Answer(velmar_hal::Query::ApiVersion, version);
}
#endif

}
