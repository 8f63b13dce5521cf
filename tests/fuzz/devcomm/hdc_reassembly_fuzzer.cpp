// Packet reassembly from device-side bytes: whatever the device sends, each read hands out one
// whole message or fails, and leaves no driver message or buffer behind.
#include "hdc_api.h"
#include "hdc_reassembly_input.h"
#include "memory_utils.h"
#include "velmarlog/log.h"
#include "velmarlog/log_control.h"
#include "zqos/zqos_control.h"

#include <cstdlib>

namespace {

constexpr int kMaxReads = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool kReady = [] {
        zqos_standin::SetInstantSleep(true);
        velmarlog::SetEnabledLevel(DLOG_ERROR);
        return true;
    }();
    (void)kReady;
    velmar_hal::ResetHdc();
    velmarlog::ClearRecords();

    hdc_fuzz::ReassemblyInput input = hdc_fuzz::ParseInput(data, size);
    void* client = Oxa::HdcClientCreate(HDC_SERVICE_TYPE_BBOX);
    void* session = nullptr;
    if (client == nullptr || Oxa::HdcSessionConnect(0, 0, client, &session) != 0) {
        std::abort();
    }
    for (const auto& receive : input.receives) {
        velmar_hal::PeerSend(session, receive);
    }
    // Once the device closed, every read ends: nothing is left to wait for.
    velmar_hal::PeerClose(session);
    for (int i = 0; i < kMaxReads; ++i) {
        void* buf = nullptr;
        int len = 0;
        int ret = Oxa::HdcSessionRead(session, &buf, &len, input.flag, 5);
        if (ret == 0) {
            if (buf == nullptr || len <= 0) {
                std::abort();
            }
            // Touch every byte so a short buffer shows up under the address sanitizer.
            volatile unsigned char sum = 0;
            for (int b = 0; b < len; ++b) {
                sum = static_cast<unsigned char>(sum + static_cast<unsigned char*>(buf)[b]);
            }
            Oxa::IdeXfree(buf);
        } else if (buf != nullptr) {
            std::abort();
        } else if (ret == Oxa::HDC_READ_CLOSED) {
            break;
        }
    }
    if (Oxa::HdcSessionClose(session) != 0 || Oxa::HdcClientDestroy(client) != 0 ||
        velmar_hal::LiveCount(velmar_hal::Live::Messages) != 0) {
        std::abort();
    }
    return 0;
}
