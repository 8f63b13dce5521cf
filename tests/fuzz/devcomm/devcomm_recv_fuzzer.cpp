// Device bytes as raw channel packets on a long link: each record of the input is one driver
// buffer the device sends; the host receives with OxaRecvMsg until the link has nothing more.

#include <stdint.h>

#include <cstddef>
#include <vector>

#include "devcomm_fuzz_session.h"
#include "oxacore_api.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    DevcommFuzzInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DevcommFuzzReset();
    OxaCommHandle handle = OxaCreateCommHandle(HDC_SERVICE_TYPE_BBOX, 0, COMPONENT_TRACE);
    if (handle == nullptr) {
        return 0;
    }
    HDC_SESSION session = reinterpret_cast<HDC_SESSION>(handle->session);
    // Records in groups: a zero-length record ends one driver receive of several buffers.
    std::vector<velmar_hal::Bytes> receive;
    for (velmar_hal::Bytes& record : SplitRecords(data, size)) {
        if (record.empty() && !receive.empty()) {
            velmar_hal::PeerSend(session, receive);
            receive.clear();
        } else {
            receive.push_back(std::move(record));
        }
    }
    if (!receive.empty()) {
        velmar_hal::PeerSend(session, receive);
    }
    velmar_hal::PeerClose(session);
    std::vector<char> storage(1024);
    for (int i = 0; i < 64; ++i) {
        char* buf = storage.data();
        uint32_t len = static_cast<uint32_t>(storage.size());
        int ret = OxaRecvMsg(handle, &buf, &len, 0);
        if (ret == 0 && len > storage.size()) {
            __builtin_trap();
        }
        if (ret == 10 || ret == 17) {
            break;
        }
    }
    OxaDestroyCommHandle(handle);
    return 0;
}
