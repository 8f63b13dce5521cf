#ifndef DEVCOMM_CREATE_FUNC_H
#define DEVCOMM_CREATE_FUNC_H

// Factories of options and epolls by type; empty when the type has none or memory runs out.

#include "oxa_comm_opt.h"
#include "oxa_epoll.h"

#include <memory>

namespace Oxa {

OXA_EXPORT std::unique_ptr<OxaCommOpt> CreateOxaCommOpt(OptType type);
OXA_EXPORT std::unique_ptr<OxaEpoll> CreateOxaEpoll(EpollType type);

}  // namespace Oxa

#endif
