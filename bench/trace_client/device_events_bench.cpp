// Device trace events into event files: a simulated device on the driver stand-in's channel sends
// single-piece events of 200 bytes, and the host's receive thread writes each into a directory and
// file of its own, the recorder keeping the newest ten. Beside it, the bare file-system work the
// same rule needs per event (make the directory, open, one write, close, remove the directory ten
// events older). The folder is VELMAR_WORK_PATH; unset, a fresh directory on a tmpfs where one is
// mounted, else in the temporary directory.
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hdc_peer.h"
#include "proto_msg.h"
#include "utrace/trace_client/trace_client_msg.h"
#include "utrace/trace_client/trace_thread.h"
#include "utrace/trace_core.h"
#include "utrace/vtrace_api.h"
#include "velmarlog/log.h"
#include "velmarlog/log_control.h"

namespace {

using velmar_hal::Bytes;

constexpr int kEvents = 2000;
constexpr size_t kEventData = 200;
constexpr int kKeptDirs = 10;
constexpr int32_t kDevId = 5;
constexpr char kEndMarker[] = "###[HDC_MSG]hdc_end_msg_used_by_framework###";
constexpr uint16_t kLongLinkStatus = 12;

template <typename Msg>
Bytes BytesOf(const Msg& msg)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&msg);
    return Bytes(bytes, bytes + sizeof(msg));
}

// One message as the device puts it on the channel: its packets.
std::vector<Bytes> Packets(const Bytes& payload)
{
    devcomm_test::PeerMsg msg = devcomm_test::DataMsg(std::string(payload.begin(), payload.end()));
    return hdc_test::Train(devcomm_test::EncodeMsg(msg), 524288);
}

void Send(HDC_SESSION session, const std::vector<Bytes>& packets)
{
    for (const Bytes& packet : packets) {
        velmar_hal::PeerSend(session, packet);
    }
}

Bytes Event(int index)
{
    TraceEventMsgHead head = {};
    head.msgType = TRACE_MSG_EVENT;
    head.seqFlag = 2;
    head.pid = 4242;
    std::snprintf(head.eventName, sizeof(head.eventName), "ev%d", index);
    std::memcpy(head.eventTime, "20261227000000", 14);
    head.bufLen = kEventData;
    Bytes msg = BytesOf(head);
    msg.resize(sizeof(head) + kEventData, 'e');
    return msg;
}

// Answers the hello, notes the long link once its start message has come, and answers the host's
// end message with its own on the link.
class BenchDevice {
public:
    BenchDevice()
        : peer_(std::make_unique<hdc_test::DevicePeer>(
              [this](HDC_SESSION session, const Bytes& bytes) { OnMessage(session, bytes); }))
    {
    }

    HDC_SESSION WaitForLink()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(10), [this] { return started_ != nullptr; });
        HDC_SESSION link = started_;
        started_ = nullptr;
        return link;
    }

private:
    void OnMessage(HDC_SESSION session, const Bytes& bytes)
    {
        devcomm_test::PeerMsg msg;
        if (!devcomm_test::DecodeMsg(bytes, &msg)) {
            return;
        }
        const uint8_t type = msg.payload.empty() ? 0 : msg.payload[0];
        if (msg.status == kLongLinkStatus) {
            std::lock_guard<std::mutex> lock(mutex_);
            link_ = session;
        } else if (type == TRACE_MSG_HELLO) {
            Send(session, Packets(BytesOf(VtraceClientHelloMsg())));
            Send(session, Packets(Bytes(kEndMarker, kEndMarker + std::strlen(kEndMarker))));
        } else if (type == TRACE_MSG_START) {
            std::lock_guard<std::mutex> lock(mutex_);
            started_ = session;
            changed_.notify_all();
        }
    }

    std::unique_ptr<hdc_test::DevicePeer> peer_;
    std::mutex mutex_;
    std::condition_variable changed_;
    HDC_SESSION link_ = nullptr;
    HDC_SESSION started_ = nullptr;
};

void BM_DeviceEvents(benchmark::State& state)
{
    BenchDevice device;
    std::vector<std::vector<Bytes>> events;
    for (int i = 0; i < kEvents; ++i) {
        events.push_back(Packets(Event(i)));
    }
    TraceEndMsg endMsg = {};
    endMsg.msgType = TRACE_MSG_END;
    const std::vector<Bytes> end = Packets(BytesOf(endMsg));
    for (auto _ : state) {
        state.PauseTiming();
        if (VtraceReportStart(kDevId) != 0) {
            state.SkipWithError("start failed");
            break;
        }
        HDC_SESSION link = device.WaitForLink();
        if (link == nullptr) {
            state.SkipWithError("no long link");
            break;
        }
        state.ResumeTiming();
        for (const std::vector<Bytes>& event : events) {
            Send(link, event);
        }
        Send(link, end);
        // The thread ends once it has written every event before the end message.
        VtraceThreadDevGuard serial(kDevId);
        VtraceThreadJoinTask(kDevId);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kEvents);
}

void BM_DeviceEventsBareFiles(benchmark::State& state)
{
    const std::string parent = std::string(std::getenv("VELMAR_WORK_PATH")) + "/bare";
    (void)mkdir(parent.c_str(), 0750);
    std::vector<std::string> dirs;
    std::vector<std::string> files;
    for (int i = 0; i < kEvents; ++i) {
        dirs.push_back(parent + "/ev" + std::to_string(i) + "_event_1_20261227000000000000");
        files.push_back(dirs.back() + "/ev" + std::to_string(i) + "_4242_20261227000000.txt");
    }
    const std::string data(kEventData, 'e');
    const auto removeDir = [&](int i) {
        (void)unlink(files[i].c_str());
        (void)rmdir(dirs[i].c_str());
    };
    for (auto _ : state) {
        for (int i = 0; i < kEvents; ++i) {
            (void)mkdir(dirs[i].c_str(), 0750);
            int fd = open(files[i].c_str(), O_WRONLY | O_CREAT | O_APPEND, 0640);
            if (fd < 0 || write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size())) {
                state.SkipWithError("event file not written");
            }
            (void)close(fd);
            if (i >= kKeptDirs) {
                removeDir(i - kKeptDirs);
            }
        }
        state.PauseTiming();
        for (int i = kEvents - kKeptDirs; i < kEvents; ++i) {
            removeDir(i);
        }
        state.ResumeTiming();
    }
    (void)rmdir(parent.c_str());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kEvents);
}

BENCHMARK(BM_DeviceEvents)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DeviceEventsBareFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

// A fresh folder on a tmpfs where one is mounted, else in the temporary directory; "" on failure.
std::string MakeWorkFolder()
{
    struct statfs fs {};
    const bool tmpfs = statfs("/dev/shm", &fs) == 0 && fs.f_type == TMPFS_MAGIC;
    std::string pattern = std::string(tmpfs ? "/dev/shm" : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp")) +
                          "/velmar_events_bench_XXXXXX";
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::string made;
    if (std::getenv("VELMAR_WORK_PATH") == nullptr) {
        made = MakeWorkFolder();
        if (made.empty()) {
            std::fprintf(stderr, "no work folder\n");
            return 1;
        }
        setenv("VELMAR_WORK_PATH", made.c_str(), 1);
    }
    // Standard output carries the results alone, so that --benchmark_format=json parses.
    std::fprintf(stderr, "work folder: %s\n", std::getenv("VELMAR_WORK_PATH"));
    // The stand-in keeps every record it is given; the file-system work is what is measured.
    velmarlog::SetEnabledLevel(DLOG_WARN);
    TraceInit();
    benchmark::RunSpecifiedBenchmarks();
    TraceExit();
    benchmark::Shutdown();
    std::error_code error;
    if (!made.empty()) {
        std::filesystem::remove_all(made, error);
    }
    return error ? 1 : 0;
}
