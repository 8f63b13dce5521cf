/*
 * Runs four threads, each with a long link to its own device, and mixes echo round trips on the
 * link with one-shot requests. One handler serves all sessions and tells the two kinds of traffic
 * apart by their text. Threads only count their failures, and the main thread checks the counts
 * after joining them.
 */
#include <string>
#include <thread>
#include <vector>

#include "devcomm_fixture.h"
#include "oxa_msg_proto_header.h"
#include "oxacore_api.h"

namespace {

using devcomm_test::DataMsg;
using devcomm_test::PayloadOf;
using devcomm_test::PeerMsg;

const std::string END_MSG = Oxa::HDC_END_MSG;

// As the trace client runs it: one thread per device, each with its own long link, beside one-shot
// requests, all registering the channel option at once on first use.
TEST_F(DevcommTest, DeviceThreadsShareNothingButTheRegistry)
{
    OnMessage([](HDC_SESSION session, const PeerMsg& msg) {
        // Skips the long link's first message; an echo of it would be received in place of the
        // first round's reply.
        if (msg.status != 6) {
            return;
        }
        std::string text = PayloadOf(msg);
        // A text such as "2-7" comes back as "echo:2-7"; link texts start with a digit, so they
        // are not taken for a request.
        Send(session, DataMsg(text.rfind("req", 0) == 0 ? END_MSG : "echo:" + text));
    });
    constexpr int THREADS = 4;
    constexpr int ROUNDS = 20;
    // Each thread writes only its own element, so no lock is needed.
    std::vector<int> failures(THREADS, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([t, &failures] {
            OxaCommHandle handle = OxaCreateCommHandle(HDC_SERVICE_TYPE_BBOX, t, COMPONENT_TRACE);
            if (handle == nullptr) {
                ++failures[t];
                return;
            }
            for (int r = 0; r < ROUNDS; ++r) {
                const std::string text = std::to_string(t) + "-" + std::to_string(r);
                char storage[64];
                char* buf = storage;
                // Set anew in each round, because the receive replaces the capacity with the
                // received length.
                uint32_t len = sizeof(storage);
                if (OxaSendMsg(handle, text.data(), static_cast<uint32_t>(text.size())) != 0 ||
                    OxaRecvMsg(handle, &buf, &len, 0) != 0 || std::string(storage, len) != "echo:" + text) {
                    ++failures[t];
                }
                TlvRequest request(IDE_TRACE_REQ, t, "req");
                char result[16];
                if (OxaSendMsgAndGetResultByType(HDC_SERVICE_TYPE_BBOX, request.req(), result, sizeof(result)) != 0) {
                    ++failures[t];
                }
            }
            OxaDestroyCommHandle(handle);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < THREADS; ++t) {
        EXPECT_EQ(failures[t], 0) << "thread " << t;
    }
}

}  // namespace
