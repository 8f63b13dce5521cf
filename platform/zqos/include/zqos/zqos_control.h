#ifndef ZQOS_ZQOS_CONTROL_H
#define ZQOS_ZQOS_CONTROL_H

// Test-side control of the OS abstraction stand-in. Product code never includes this header.

#include <stdint.h>
#include <vector>

namespace zqos_standin {

// Instant sleeps: zqSleep returns at once and only records what it was asked. Environment
// variable ZQOS_STANDIN_INSTANT_SLEEP=1 sets the initial value for child processes.
void SetInstantSleep(bool instant);
// What zqSleep was asked since the last ClearSleeps, oldest first (at most the newest 100000).
std::vector<uint32_t> Sleeps();
void ClearSleeps();

}  // namespace zqos_standin

#endif
