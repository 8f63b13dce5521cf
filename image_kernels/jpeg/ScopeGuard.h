#ifndef IMAGE_KERNELS_JPEG_SCOPE_GUARD_H
#define IMAGE_KERNELS_JPEG_SCOPE_GUARD_H

#include <functional>
#include <utility>

namespace vixo {

// Runs its action once on the way out of a scope unless dismissed; an action that throws ends the
// process (the destructor is noexcept).
class ScopeGuard {
public:
    explicit ScopeGuard(std::function<void()> action) : action_(std::move(action)) {}
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;
    ~ScopeGuard()
    {
        if (action_ && !dismissed_) {
            action_();
        }
        action_ = nullptr;
    }
    void Dismiss() { dismissed_ = true; }

private:
    std::function<void()> action_;
    bool dismissed_ = false;
};

}  // namespace vixo

#endif
