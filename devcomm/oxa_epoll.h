#ifndef DEVCOMM_OXA_EPOLL_H
#define DEVCOMM_OXA_EPOLL_H

// Readiness of many channel sessions at once, for server programs. One object belongs to one
// waiting thread.

#include "oxa_types.h"

#include <stddef.h>

namespace Oxa {

enum EpollType {
    EPOLL_HDC = 0,
};

// Event bits of the layer.
constexpr uint32_t OXA_EPOLL_CONN_IN = 1;
constexpr uint32_t OXA_EPOLL_DATA_IN = 2;
constexpr uint32_t OXA_EPOLL_HANG_UP = 4;

constexpr int DEFAULT_EPOLL_SIZE = 128;
// Also the pause of EpollErrorHandle, in ms.
constexpr int DEFAULT_EPOLL_TIMEOUT = 500;

// Same layout as the driver's event record.
struct EpollEvent {
    uint32_t events;
    uint64_t data;  // the caller's word, returned with the event
};
static_assert(sizeof(EpollEvent) == 16 && offsetof(EpollEvent, events) == 0 && offsetof(EpollEvent, data) == 8,
              "epoll event layout");

class OXA_EXPORT OxaEpoll {
public:
    OxaEpoll() : size(DEFAULT_EPOLL_SIZE) {}
    virtual ~OxaEpoll() = default;
    virtual int EpollCreate(int eventSize) = 0;
    virtual int EpollDestroy() = 0;
    // op 0 adds the session to the set, 1 deletes it.
    virtual int EpollCtl(OptHandle handle, EpollEvent& event, int op) = 0;
    virtual int EpollAdd(OptHandle handle, EpollEvent& event) = 0;
    virtual int EpollDel(OptHandle handle, EpollEvent& event) = 0;
    // The number of events stored in `events`, or -1.
    virtual int EpollWait(EpollEvent* events, int maxEvents, int timeout) = 0;
    virtual int EpollErrorHandle() = 0;
    virtual int EpollGetSize() = 0;

protected:
    int size;
};

}  // namespace Oxa

#endif
