#ifndef DEVCOMM_OXA_COMM_OPT_H
#define DEVCOMM_OXA_COMM_OPT_H

// One transport behind a uniform interface: servers, clients, sessions, whole messages, and the
// transport's device tracker. Operations that give a handle give OXA_OPT_INVALID_HANDLE on failure,
// the others -1; none throws.

#include "oxa_device.h"
#include "oxa_types.h"

#include <map>
#include <memory>
#include <string>

namespace Oxa {

// Keys of the parameters options take; values are decimal text.
static const std::string OPT_DEVICE_KEY = "DeviceId";
static const std::string OPT_SERVICE_KEY = "ServiceType";
static const std::string OPT_PID_KEY = "Pid";

using OptInfo = std::map<std::string, std::string>;

class OXA_EXPORT OxaCommOpt {
public:
    virtual ~OxaCommOpt() = default;
    virtual std::string CommOptName() = 0;
    virtual OptType GetOptType() = 0;
    virtual OptHandle OpenServer(const OptInfo& info) = 0;
    virtual int CloseServer(const OptHandle& server) const = 0;
    virtual OptHandle OpenClient(const OptInfo& info) = 0;
    virtual int CloseClient(OptHandle& client) const = 0;
    virtual OptHandle Accept(OptHandle server) const = 0;
    virtual OptHandle Connect(OptHandle client, const OptInfo& info) = 0;
    // Leaves `session` OXA_OPT_INVALID_HANDLE whatever the result.
    virtual int Close(OptHandle& session) const = 0;
    virtual int Write(OptHandle session, const void* buf, int len, int flag) = 0;
    // On 0, `*buf` is one whole message from IdeXmalloc (the caller frees it) of `len` bytes.
    virtual int Read(OptHandle session, void** buf, int& len, int flag) = 0;
    virtual std::shared_ptr<OxaDevice> GetDevice() = 0;
    virtual void Timer() const = 0;

protected:
    std::shared_ptr<OxaDevice> device_;
};

}  // namespace Oxa

#endif
