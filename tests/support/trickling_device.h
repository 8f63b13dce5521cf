#ifndef VIXO_TEST_SUPPORT_TRICKLING_DEVICE_H
#define VIXO_TEST_SUPPORT_TRICKLING_DEVICE_H

// A device that starts a message on a session and then trickles it: the first packet, then a
// 100-byte packet every `every`, never the last, from a thread of its own until it is stopped or
// `lasting` has passed (so that a host that waits for the message's end fails a test instead of
// hanging it).

#include <atomic>
#include <chrono>
#include <thread>

#include "hdc_peer.h"
#include "velmar_hal/hdc_control.h"

namespace vixo_test {

class TricklingDevice {
public:
    // `first` is the start of the message (its header announcing what never comes whole).
    TricklingDevice(HDC_SESSION session, const velmar_hal::Bytes& first, std::chrono::milliseconds every,
                    std::chrono::milliseconds lasting = std::chrono::seconds(12))
        : thread_([this, session, first, every, lasting] { Run(session, first, every, lasting); })
    {
    }
    ~TricklingDevice() { Stop(); }
    TricklingDevice(const TricklingDevice&) = delete;
    TricklingDevice& operator=(const TricklingDevice&) = delete;

    void Stop()
    {
        stop_.store(true, std::memory_order_release);
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    // Packets sent after the first.
    int Trickled() const { return trickled_.load(std::memory_order_acquire); }

private:
    void Run(HDC_SESSION session, const velmar_hal::Bytes& first, std::chrono::milliseconds every,
             std::chrono::milliseconds lasting)
    {
        const auto end = std::chrono::steady_clock::now() + lasting;
        if (!velmar_hal::PeerSend(session, hdc_test::Packet(first, false))) {
            return;
        }
        auto next = std::chrono::steady_clock::now() + every;
        while (!stop_.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < end) {
            if (std::chrono::steady_clock::now() < next) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            if (!velmar_hal::PeerSend(session, hdc_test::Packet(velmar_hal::Bytes(100, 't'), false))) {
                return;
            }
            trickled_.fetch_add(1, std::memory_order_acq_rel);
            next += every;
        }
    }

    std::atomic<bool> stop_{false};
    std::atomic<int> trickled_{0};
    std::thread thread_;
};

}  // namespace vixo_test

#endif
