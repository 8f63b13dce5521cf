#ifndef DEVCOMM_OXA_COMM_OPT_MANAGER_H
#define DEVCOMM_OXA_COMM_OPT_MANAGER_H

// The process-wide registry of communication options: one option per transport, registered once,
// and every operation on a handle forwarded to the option of the handle's type. Registrations are
// serialised; lookups take no lock, since entries are only ever added and never removed.

#include "oxa_comm_opt.h"
#include "oxa_singleton.h"

#include <atomic>
#include <mutex>

namespace Oxa {

class OXA_EXPORT OxaCommOptManager : public Common::Singleton::Singleton<OxaCommOptManager> {
public:
    // The first option of a type stays; a later one is left with the caller. False only for an
    // empty pointer.
    bool CommOptsRegister(std::unique_ptr<OxaCommOpt>& opt);
    CommHandle OpenServer(OptType type, const OptInfo& info);
    int CloseServer(const CommHandle& handle) const;
    CommHandle OpenClient(OptType type, const OptInfo& info);
    int CloseClient(CommHandle& handle) const;
    CommHandle Accept(const CommHandle& server) const;
    CommHandle Connect(const CommHandle& client, const OptInfo& info);
    int Close(CommHandle& handle) const;
    int Write(const CommHandle& handle, const void* buf, int len, int flag);
    int Read(const CommHandle& handle, void** buf, int& len, int flag);
    std::shared_ptr<OxaDevice> GetDevice(OptType type);
    void Timer(OptType type) const;

private:
    friend class Common::Singleton::Singleton<OxaCommOptManager>;
    OxaCommOptManager() = default;

    // The registered option of `type`, or NULL.
    OxaCommOpt* Find(OptType type) const;

    std::map<OptType, std::unique_ptr<OxaCommOpt>> commOpts_;
    // What lookups read: the options of commOpts_, published once each.
    std::atomic<OxaCommOpt*> published_[NR_COMM] = {};
    std::mutex mutex_;
};

}  // namespace Oxa

#endif
