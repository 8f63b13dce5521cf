/*
 * Plays the device side of trace collection and checks that the host wrote what the device sent.
 * The simulated device answers on the peer's callback: a hello gets its answer and the end marker,
 * a start on the long link gets the events, and an end request gets the end message on that link.
 * The callback and the waiting host share the link and two flags under one mutex, with a condition
 * variable to wake the waiter. The run object lists the event files already there, starts
 * collection, and in Finish stops it and compares the new files with the events sent.
 */
#include "host_trace_device.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

#include "proto_msg.h"
#include "utrace/trace_client/trace_client_msg.h"
#include "utrace/vtrace_api.h"

namespace vixo_example {
namespace {

using velmar_hal::Bytes;

constexpr char kEndMarker[] = "###[HDC_MSG]hdc_end_msg_used_by_framework###";
constexpr uint16_t kLongLinkStatus = 12;
constexpr int32_t kDevicePid = 4242;
// The device sends two events.
constexpr size_t kEventFiles = 2;

// Copies the object's raw bytes, padding included, so it suits only plain structs without pointers
// or owning members. Callers zero the struct first so that unset fields go out as zeros.
template <typename Msg>
Bytes BytesOf(const Msg& msg)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&msg);
    return Bytes(bytes, bytes + sizeof(msg));
}

// Lays out one trace message as the head followed directly by the text. With "device booted; "
// bufLen is 15 and the message is sizeof(head) + 15 bytes. Below, flags 0 and 3 carry the two
// pieces of one event, and 2 an event sent whole.
Bytes Event(const char* name, const char* time, uint8_t seqFlag, const std::string& data)
{
    TraceEventMsgHead head = {};
    head.msgType = TRACE_MSG_EVENT;
    head.seqFlag = seqFlag;
    head.pid = kDevicePid;
    // The device's texts need no terminator when they fill their fields.
    std::memcpy(head.eventName, name, std::min(std::strlen(name), sizeof(head.eventName)));
    // Cut to the field's size, so a long text cannot run into the next field; a shorter one leaves
    // the zeros from the initialisation behind it.
    std::memcpy(head.eventTime, time, std::min(std::strlen(time), sizeof(head.eventTime)));
    head.bufLen = static_cast<uint32_t>(data.size());
    Bytes msg = BytesOf(head);
    msg.resize(sizeof(head) + data.size());
    std::memcpy(msg.data() + sizeof(head), data.data(), data.size());
    return msg;
}

void Send(HDC_SESSION session, const Bytes& payload)
{
    devcomm_test::PeerMsg msg = devcomm_test::DataMsg(std::string(payload.begin(), payload.end()));
    hdc_test::DevicePeer::Reply(session, devcomm_test::EncodeMsg(msg));
}

// The event files below `dir`, path to size.
void Collect(const std::string& dir, std::map<std::string, off_t>& files)
{
    DIR* handle = opendir(dir.c_str());
    if (handle == nullptr) {
        return;
    }
    // Recurses into subdirectories. "_event_" may stand anywhere in the directory's path, so files
    // in directories nested below a match count too, while names that start with
    // "schedule_tracer_" are left out. An entry that cannot be examined is skipped.
    while (dirent* entry = readdir(handle)) {
        const std::string name = entry->d_name;
        struct stat st {};
        if (name == "." || name == ".." || stat((dir + "/" + name).c_str(), &st) != 0) {
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            Collect(dir + "/" + name, files);
        } else if (dir.find("_event_") != std::string::npos && name.rfind("schedule_tracer_", 0) != 0) {
            files[dir + "/" + name] = st.st_size;
        }
    }
    closedir(handle);
}

// The event files below the trace root that are not among `earlier`.
std::map<std::string, off_t> NewEventFiles(const char* root, const std::map<std::string, off_t>& earlier)
{
    std::map<std::string, off_t> files;
    if (root != nullptr) {
        Collect(root, files);
    }
    // Files are matched by path alone, so one that was there before stays excluded even if its
    // size has changed.
    for (const auto& file : earlier) {
        files.erase(file.first);
    }
    return files;
}

size_t WithData(const std::map<std::string, off_t>& files)
{
    return static_cast<size_t>(
        std::count_if(files.begin(), files.end(), [](const auto& file) { return file.second > 0; }));
}

}  // namespace

// The callback keeps a pointer to this object, so the object must stay at one address; the class
// is not copyable for that reason.
SimulatedTraceDevice::SimulatedTraceDevice()
    : peer_(std::make_unique<hdc_test::DevicePeer>(
          [this](HDC_SESSION session, const Bytes& bytes) { OnMessage(session, bytes); }))
{
}

SimulatedTraceDevice::~SimulatedTraceDevice() = default;

void SimulatedTraceDevice::OnMessage(HDC_SESSION session, const Bytes& bytes)
{
    devcomm_test::PeerMsg msg;
    if (!devcomm_test::DecodeMsg(bytes, &msg)) {
        return;
    }
    // An empty payload counts as type 0. The status is tested before the type, so a message that
    // opens the long link is recorded whatever its payload holds.
    const uint8_t type = msg.payload.empty() ? 0 : msg.payload[0];
    std::unique_lock<std::mutex> lock(mutex_);
    if (msg.status == kLongLinkStatus) {
        link_ = session;
    } else if (type == TRACE_MSG_HELLO) {
        TraceHelloMsg hello = {};
        hello.msgType = TRACE_MSG_HELLO;
        hello.magic = TRACE_HELLO_MAGIC;
        hello.version = TRACE_HELLO_VERSION;
        lock.unlock();
        Send(session, BytesOf(hello));
        // A one-shot exchange collects replies until one begins with the end marker; without it
        // the host would wait until its time limit. The marker goes out without its terminating
        // zero.
        Send(session, Bytes(kEndMarker, kEndMarker + std::strlen(kEndMarker)));
    } else if (type == TRACE_MSG_START && session == link_) {
        lock.unlock();
        Send(session, Event("example_boot", "20261226120000", 0, "device booted; "));
        Send(session, Event("example_boot", "20261226120000", 3, "image unit ready\n"));
        Send(session, Event("example_task", "20261226120001", 2, "one task descriptor done\n"));
        lock.lock();
        sent_ = true;
        changed_.notify_all();
    } else if (type == TRACE_MSG_END && link_ != nullptr) {
        // The end request may arrive on another session, so the link is copied under the lock and
        // the answer goes there.
        HDC_SESSION link = link_;
        ended_ = true;
        lock.unlock();
        TraceEndMsg end = {};
        end.msgType = TRACE_MSG_END;
        Send(link, BytesOf(end));
        changed_.notify_all();
    }
}

// The flag is tested before waiting, so events sent before this call are not missed; after 5
// seconds the flag's current value is returned.
bool SimulatedTraceDevice::WaitForEvents()
{
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(5), [this] { return sent_; });
}

bool SimulatedTraceDevice::WaitForEnd()
{
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(5), [this] { return ended_; });
}

// A failed start skips the wait for events. Neither failure is thrown or returned, only printed;
// the verdict on the run comes from Finish.
DeviceTraceRun::DeviceTraceRun(int32_t devId) : devId_(devId)
{
    // Files of earlier runs below the same root are not this run's.
    earlier_ = NewEventFiles(std::getenv("VELMAR_WORK_PATH"), {});
    const TraStatus started = VtraceReportStart(devId_);
    // The device sends its events once the link is up; a stop before that would end the stream first.
    const bool linked = started == 0 && device_.WaitForEvents();
    std::printf("device %d: trace collection started, result %d%s\n", devId_, started,
                started == 0 && !linked ? " (the device's link did not come up)" : "");
}

// Covers a run left without Finish. The members still exist while this body runs, so the simulated
// device can answer during the stop.
DeviceTraceRun::~DeviceTraceRun()
{
    if (!stopped_) {
        VtraceReportStop(devId_);
    }
}

bool DeviceTraceRun::Finish()
{
    VtraceReportStop(devId_);
    stopped_ = true;
    const bool ended = device_.WaitForEnd();
    const char* root = std::getenv("VELMAR_WORK_PATH");
    // Scans at most 200 times, 10 ms apart, so about 2 seconds, and ends early once two files hold
    // data. Without a trace root nothing is scanned and the empty map makes Finish return false.
    std::map<std::string, off_t> files;
    // The receive thread writes what came before the device's end message; give it a moment.
    for (int i = 0; i < 200 && root != nullptr; ++i) {
        files = NewEventFiles(root, earlier_);
        if (WithData(files) >= kEventFiles) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::printf("device %d: trace collection stopped; %zu event file(s)%s\n", devId_, files.size(),
                root == nullptr ? " (VELMAR_WORK_PATH is not set)" : "");
    for (const auto& file : files) {
        std::printf("  %s (%lld bytes)\n", file.first.c_str(), static_cast<long long>(file.second));
    }
    // There must be at least two files with data and no empty one: two filled files plus an empty
    // third give 2 against 3 and fail.
    const size_t withData = WithData(files);
    if (withData < kEventFiles || withData != files.size()) {
        std::fprintf(stderr,
                     "device %d: the device's events did not reach their files: this run wrote %zu event file(s) "
                     "with data and %zu empty one(s), %zu expected\n",
                     devId_, withData, files.size() - withData, kEventFiles);
        return false;
    }
    if (!ended) {
        std::fprintf(stderr, "device %d: the device did not end its stream\n", devId_);
    }
    return ended;
}

}  // namespace vixo_example
