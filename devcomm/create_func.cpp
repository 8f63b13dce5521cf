/*
 * Maps the one supported type of each kind to its HDC class; allocation is nothrow, so lack of
 * memory yields an empty pointer, not an exception.
 */
#include "create_func.h"

#include "hdc_comm_opt.h"
#include "oxa_hdc_epoll.h"

#include <new>

namespace Oxa {

std::unique_ptr<OxaCommOpt> CreateOxaCommOpt(OptType type)
{
    if (type != COMM_HDC) {
        return nullptr;
    }
    return std::unique_ptr<OxaCommOpt>(new (std::nothrow) HdcCommOpt());
}

std::unique_ptr<OxaEpoll> CreateOxaEpoll(EpollType type)
{
    if (type != EPOLL_HDC) {
        return nullptr;
    }
    return std::unique_ptr<OxaEpoll>(new (std::nothrow) OxaHdcEpoll());
}

}  // namespace Oxa
