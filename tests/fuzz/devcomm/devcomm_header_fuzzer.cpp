// Device bytes as whole messages: each record of the input is one message the device sends; the
// host reads them as a text message, as a response and as a file transfer. Nothing may crash,
// hang, leak or write what the headers do not account for.

#include <stdint.h>
#include <stdio.h>

#include <cstddef>
#include <vector>

#include "devcomm_fuzz_session.h"
#include "oxa_msg_proto.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    DevcommFuzzInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    DevcommFuzzReset();
    const uint8_t mode = data[0] % 3;
    DevcommFuzzSession session;
    if (!session.Open()) {
        return 0;
    }
    for (const velmar_hal::Bytes& message : SplitRecords(data + 1, size - 1)) {
        session.SendMessage(message);
    }
    session.CloseDeviceSide();
    const CommHandle handle = session.Handle();
    if (mode == 0) {
        for (int i = 0; i < 64; ++i) {
            std::string out;
            int ret = Oxa::OxaMsgProto::GetStringMsgData(handle, out);
            if (ret == Oxa::PROTO_CHANNEL_ERROR || ret == Oxa::PROTO_READ_TIMEOUT) {
                break;
            }
        }
    } else if (mode == 1) {
        while (Oxa::OxaMsgProto::RecvResponse(handle) != Oxa::PROTO_CHANNEL_ERROR) {
        }
    } else {
        FILE* file = tmpfile();
        if (file != nullptr) {
            (void)Oxa::OxaMsgProto::RecvFile(handle, fileno(file));
            fclose(file);
        }
    }
    session.Close();
    return 0;
}
