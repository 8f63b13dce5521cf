// Device bytes as whole messages: each record of the input is one message the device sends; the
// host reads them as a text message, as a response, as a file transfer and as a named file
// transfer. Nothing may crash, hang, leak, write what the headers do not account for, or make
// anything outside the receiving directory.

#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <vector>

#include "devcomm_fuzz_session.h"
#include "oxa_msg_proto.h"

namespace {

// Names in `dir` but "." and "..".
std::vector<std::string> Entries(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        closedir(d);
    }
    return names;
}

// A named receive into root/in: afterwards root holds "in" alone, and "in" at most the one file.
void ReceiveNamed(const CommHandle& handle)
{
    char rootName[] = "/tmp/devcomm_fuzz_XXXXXX";
    if (mkdtemp(rootName) == nullptr) {
        return;
    }
    const std::string root = rootName;
    const std::string dir = root + "/in";
    if (mkdir(dir.c_str(), 0700) == 0) {
        std::string name;
        (void)Oxa::OxaMsgProto::RecvNamedFile(handle, dir, name);
        if (Entries(root) != std::vector<std::string>{"in"} || Entries(dir).size() > 1) {
            __builtin_trap();
        }
        for (const std::string& file : Entries(dir)) {
            unlink((dir + "/" + file).c_str());
        }
        rmdir(dir.c_str());
    }
    rmdir(root.c_str());
}

}  // namespace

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
    const uint8_t mode = data[0] % 4;
    DevcommFuzzSession session;
    if (!session.Open()) {
        return 0;
    }
    for (const velmar_hal::Bytes& message : SplitRecords(data + 1, size - 1)) {
        session.SendMessage(message);
    }
    // A named receive keeps the device side open so that a finished file is answered and stays,
    // where the directory check sees it; the other reads end on the closed side.
    if (mode != 3) {
        session.CloseDeviceSide();
    }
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
    } else if (mode == 2) {
        FILE* file = tmpfile();
        if (file != nullptr) {
            (void)Oxa::OxaMsgProto::RecvFile(handle, fileno(file));
            fclose(file);
        }
    } else {
        ReceiveNamed(handle);
    }
    session.Close();
    return 0;
}
