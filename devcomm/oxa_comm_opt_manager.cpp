/*
 * Routes calls to the transport registered for their type. Registration moves the option into a
 * map under the mutex and then publishes a raw pointer to it, which Find reads without the lock;
 * the pointer stays good because the map entry is not replaced or erased. Before a type is
 * registered, opening gives an invalid handle, closing reports success, and reads and writes fail.
 */
#include "oxa_comm_opt_manager.h"

#include "oxa_log.h"

namespace Oxa {
namespace {

// Wraps a transport's session with its type, which later calls need to find the same option again.
// A failed open is wrapped too, so callers must check `session`.
CommHandle LayerHandle(OptType type, OptHandle session)
{
    return CommHandle{type, session, NR_COMPONENTS, 0, nullptr};
}

}  // namespace

OxaCommOpt* OxaCommOptManager::Find(OptType type) const
{
    // As unsigned, a negative type becomes a huge number, so one comparison guards both ends of
    // the array.
    if (static_cast<unsigned>(type) >= static_cast<unsigned>(NR_COMM)) {
        return nullptr;
    }
    // Pairs with the release store in CommOptsRegister: a thread that sees the pointer also sees
    // the option fully built.
    return published_[type].load(std::memory_order_acquire);
}

bool OxaCommOptManager::CommOptsRegister(std::unique_ptr<OxaCommOpt>& opt)
{
    if (opt == nullptr) {
        OXA_LOGE("commopt to register is empty");
        return false;
    }
    OptType type = opt->GetOptType();
    bool present = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        present = commOpts_.count(type) != 0;
        if (!present) {
            // Taken before the move, which leaves `opt` empty.
            OxaCommOpt* kept = opt.get();
            commOpts_[type] = std::move(opt);
            if (static_cast<unsigned>(type) < static_cast<unsigned>(NR_COMM)) {
                published_[type].store(kept, std::memory_order_release);
            }
        }
    }
    if (present) {
        OXA_LOGW("have been commopt registered");
    }
    return true;
}

CommHandle OxaCommOptManager::OpenServer(OptType type, const OptInfo& info)
{
    OxaCommOpt* opt = Find(type);
    if (opt == nullptr) {
        OXA_LOGW("commopt(%d) not registered", static_cast<int>(type));
        return LayerHandle(type, OXA_OPT_INVALID_HANDLE);
    }
    return LayerHandle(type, opt->OpenServer(info));
}

int OxaCommOptManager::CloseServer(const CommHandle& handle) const
{
    OxaCommOpt* opt = Find(handle.type);
    // Without an option there is nothing to close, so this counts as success; Write and Read give
    // -1 in the same case.
    return opt == nullptr ? 0 : opt->CloseServer(handle.session);
}

CommHandle OxaCommOptManager::OpenClient(OptType type, const OptInfo& info)
{
    OxaCommOpt* opt = Find(type);
    return LayerHandle(type, opt == nullptr ? OXA_OPT_INVALID_HANDLE : opt->OpenClient(info));
}

int OxaCommOptManager::CloseClient(CommHandle& handle) const
{
    OxaCommOpt* opt = Find(handle.type);
    return opt == nullptr ? 0 : opt->CloseClient(handle.session);
}

CommHandle OxaCommOptManager::Accept(const CommHandle& server) const
{
    OxaCommOpt* opt = Find(server.type);
    return LayerHandle(server.type, opt == nullptr ? OXA_OPT_INVALID_HANDLE : opt->Accept(server.session));
}

CommHandle OxaCommOptManager::Connect(const CommHandle& client, const OptInfo& info)
{
    OxaCommOpt* opt = Find(client.type);
    return LayerHandle(client.type, opt == nullptr ? OXA_OPT_INVALID_HANDLE : opt->Connect(client.session, info));
}

int OxaCommOptManager::Close(CommHandle& handle) const
{
    OxaCommOpt* opt = Find(handle.type);
    return opt == nullptr ? 0 : opt->Close(handle.session);
}

int OxaCommOptManager::Write(const CommHandle& handle, const void* buf, int len, int flag)
{
    OxaCommOpt* opt = Find(handle.type);
    return opt == nullptr ? -1 : opt->Write(handle.session, buf, len, flag);
}

int OxaCommOptManager::Read(const CommHandle& handle, void** buf, int& len, int flag)
{
    OxaCommOpt* opt = Find(handle.type);
    return opt == nullptr ? -1 : opt->Read(handle.session, buf, len, flag);
}

std::shared_ptr<OxaDevice> OxaCommOptManager::GetDevice(OptType type)
{
    OxaCommOpt* opt = Find(type);
    // Callers must expect an empty pointer for a type that is not registered.
    return opt == nullptr ? nullptr : opt->GetDevice();
}

void OxaCommOptManager::Timer(OptType type) const
{
    if (OxaCommOpt* opt = Find(type)) {
        opt->Timer();
    }
}

}  // namespace Oxa
