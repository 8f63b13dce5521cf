#ifndef DEVCOMM_OXA_WAIT_LIMIT_H
#define DEVCOMM_OXA_WAIT_LIMIT_H

// Where a wait on a device ends at the latest: a point in time, and optionally a flag that another
// thread sets to end it sooner (an unload must not wait for a device that keeps talking).

#include <atomic>
#include <chrono>

namespace Oxa {

struct WaitLimit {
    std::chrono::steady_clock::time_point deadline;
    const std::atomic<bool>* stop;  // NULL: only the deadline

    bool Reached() const
    {
        // Acquire: whatever the stopping thread did before setting the flag is seen here.
        return (stop != nullptr && stop->load(std::memory_order_acquire)) ||
               std::chrono::steady_clock::now() >= deadline;
    }
};

}  // namespace Oxa

#endif
