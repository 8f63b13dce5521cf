/*
 * Adapts the driver's channel epoll to the OxaEpoll interface, with a conversion of event masks in
 * each direction between the two forms. The driver handle and the event array are members that
 * start null, so a new object holds neither.
 */
#ifndef DEVCOMM_OXA_HDC_EPOLL_H
#define DEVCOMM_OXA_HDC_EPOLL_H

// Readiness of channel sessions over the driver's channel epoll.

#include "oxa_epoll.h"
#include "velmar_hal/driver.h"

namespace Oxa {

class OXA_EXPORT OxaHdcEpoll : public OxaEpoll {
public:
    OxaHdcEpoll() = default;
    // Releases what EpollDestroy did not.
    ~OxaHdcEpoll() override;
    // Copying is deleted because two objects would hold the same raw pointers and both destructors
    // would release them.
    OxaHdcEpoll(const OxaHdcEpoll&) = delete;
    OxaHdcEpoll& operator=(const OxaHdcEpoll&) = delete;

    int EpollCreate(int eventSize) override;
    int EpollDestroy() override;
    int EpollCtl(OptHandle handle, EpollEvent& event, int op) override;
    int EpollAdd(OptHandle handle, EpollEvent& event) override;
    int EpollDel(OptHandle handle, EpollEvent& event) override;
    int EpollWait(EpollEvent* events, int maxEvents, int timeout) override;
    int EpollErrorHandle() override;
    int EpollGetSize() override;

    uint32_t EpollEventToHdcEvent(uint32_t events) const;
    uint32_t HdcEventToEpollEvent(uint32_t hdcEvents) const;

private:
    HDC_EPOLL epoll_ = nullptr;
    drvHdcEvent* hdcEvents_ = nullptr;
};

}  // namespace Oxa

#endif
