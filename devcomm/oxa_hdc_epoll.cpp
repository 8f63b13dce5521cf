/*
 * Waits on many sessions through a driver epoll, translating event bits on the way in and out.
 * EpollCreate sets up the driver epoll and an event array of `size` records; EpollWait lets the
 * driver fill that array and converts it into the caller's. Sessions can be added and waited for
 * only after a successful create.
 */
#include "oxa_hdc_epoll.h"

#include "hdc_driver.h"
#include "zqos/zqos.h"

#include <algorithm>
#include <cstdlib>

namespace Oxa {
namespace {

// Bits 1, 2 and 8; a driver event with bit 4 is therefore reported as unrecognised.
constexpr uint32_t HDC_EPOLL_KNOWN_BITS = 0xB;

}  // namespace

OxaHdcEpoll::~OxaHdcEpoll()
{
    std::free(hdcEvents_);
    if (epoll_ != nullptr) {
        (void)HDC_DRV(drvHdcEpollClose, epoll_);
    }
}

// The two low bits are the same on both sides, while hang-up is 4 here and 8 in the driver. Events
// 6 become 2 | 8 = 10, and HdcEventToEpollEvent turns 10 back into 2 | 4 = 6.
uint32_t OxaHdcEpoll::EpollEventToHdcEvent(uint32_t events) const
{
    return (events & 3U) | ((events << 1) & 8U);
}

uint32_t OxaHdcEpoll::HdcEventToEpollEvent(uint32_t hdcEvents) const
{
    if ((hdcEvents & ~HDC_EPOLL_KNOWN_BITS) != 0) {
        OXA_LOGW("hdc epoll get unrecognised events %u.", hdcEvents);
    }
    return (hdcEvents & 3U) | ((hdcEvents >> 1) & 4U);
}

int OxaHdcEpoll::EpollCreate(int eventSize)
{
    if (eventSize <= 0) {
        OXA_LOGE("hdc epoll create size(%d) input error", eventSize);
        return -1;
    }
    // An epoll whose close failed is still there: it must be destroyed before a new one is made.
    if (hdcEvents_ != nullptr || epoll_ != nullptr) {
        OXA_LOGW("hdc epoll has been created.");
        return 0;
    }
    hdcEvents_ = static_cast<drvHdcEvent*>(std::calloc(static_cast<size_t>(eventSize), sizeof(drvHdcEvent)));
    if (hdcEvents_ == nullptr) {
        OXA_LOGE("hdc epoll calloc error.");
        return -1;
    }
    size = eventSize;
    HDC_EPOLL made = nullptr;
    int ret = HDC_DRV(drvHdcEpollCreate, eventSize, &made);
    if (ret != DRV_ERROR_NONE || made == nullptr) {
        OXA_LOGE("hdc epoll create error(%d).", ret);
        // Clearing the pointer as well lets a later EpollCreate try again instead of taking the
        // epoll for created.
        std::free(hdcEvents_);
        hdcEvents_ = nullptr;
        return -1;
    }
    epoll_ = made;
    return 0;
}

int OxaHdcEpoll::EpollDestroy()
{
    std::free(hdcEvents_);
    hdcEvents_ = nullptr;
    if (epoll_ == nullptr) {
        return 0;
    }
    OXA_LOGI("start to close hdc epoll");
    int ret = HDC_DRV(drvHdcEpollClose, epoll_);
    // `epoll_` is kept when the close fails, so that EpollDestroy can be called again. The event
    // array is already gone by then, and EpollWait refuses to run.
    if (ret != DRV_ERROR_NONE) {
        OXA_LOGE("hdc epoll close error(%d)", ret);
        return -1;
    }
    epoll_ = nullptr;
    return 0;
}

int OxaHdcEpoll::EpollCtl(OptHandle handle, EpollEvent& event, int op)
{
    if (epoll_ == nullptr || handle == OXA_OPT_INVALID_HANDLE) {
        OXA_LOGE("hdc epoll ctl input error");
        return -1;
    }
    // A handle is the session pointer as a number, so 0 would reach the driver as a null session.
    if (handle == 0) {
        OXA_LOGE("hdc epoll ctl handle error");
        return -1;
    }
    drvHdcEvent record = {EpollEventToHdcEvent(event.events), event.data};
    int ret = HDC_DRV(drvHdcEpollCtl, epoll_, op, reinterpret_cast<void*>(handle), &record);
    if (ret != DRV_ERROR_NONE) {
        OXA_LOGE("hdc epoll ctl process error %d", ret);
        return -1;
    }
    return 0;
}

int OxaHdcEpoll::EpollAdd(OptHandle handle, EpollEvent& event)
{
    return EpollCtl(handle, event, HDC_EPOLL_CTL_ADD);
}

int OxaHdcEpoll::EpollDel(OptHandle handle, EpollEvent& event)
{
    return EpollCtl(handle, event, HDC_EPOLL_CTL_DEL);
}

int OxaHdcEpoll::EpollWait(EpollEvent* events, int maxEvents, int timeout)
{
    // The driver may fill up to `size` records, so the caller's array must hold that many: after
    // EpollCreate(128), a `maxEvents` of 64 is refused.
    if (epoll_ == nullptr || hdcEvents_ == nullptr || events == nullptr || maxEvents < size) {
        OXA_LOGW("hdc epoll wait init");
        return -1;
    }
    int count = 0;
    int ret = HDC_DRV(drvHdcEpollWait, epoll_, hdcEvents_, size, timeout, &count);
    if (ret != DRV_ERROR_NONE) {
        OXA_LOGE("hdc epoll wait process error");
        return -1;
    }
    // A driver may report more than the room it was given; only what was copied counts.
    int copied = std::max(0, std::min(count, size));
    for (int i = 0; i < copied; ++i) {
        events[i].events = HdcEventToEpollEvent(hdcEvents_[i].events);
        events[i].data = hdcEvents_[i].data;
    }
    return copied;
}

// The pause of half a second keeps a loop that calls this after each failed wait from spinning.
int OxaHdcEpoll::EpollErrorHandle()
{
    OXA_LOGW("process epoll other state");
    (void)zqSleep(DEFAULT_EPOLL_TIMEOUT);
    return 0;
}

int OxaHdcEpoll::EpollGetSize()
{
    return size;
}

}  // namespace Oxa
