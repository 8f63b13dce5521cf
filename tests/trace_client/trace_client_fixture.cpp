/*
 * Plays the device side of the trace client's connections and collects the event files the client
 * writes. The connect hook maps each session to a device id; the peer passes incoming messages to
 * OnMessage, which sorts them into per-device maps under mutex_ and answers hellos and stops.
 * Tests wait for a hello or a link, send events over the newest link, then read the files below
 * root_. Hook, peer, reply and work path must be in place before TraceInit, or the first session
 * could go unmapped or unanswered.
 */
#include "trace_client_fixture.h"

#include <dirent.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "utrace/trace_client/trace_client_msg.h"
#include "utrace/trace_core.h"
#include "velmar_hal/hal_control.h"
#include "velmar_hal/hdc_control.h"
#include "velmarlog/log_control.h"
#include "zqos/zqos_control.h"

namespace trace_client_test {
namespace {

using devcomm_test::Bytes;
using devcomm_test::PeerMsg;

constexpr char kEndMarker[] = "###[HDC_MSG]hdc_end_msg_used_by_framework###";
constexpr uint16_t kLongLinkStatus = 12;

// By default the device answers with the client's own hello, byte for byte.
Bytes HelloReply()
{
    const TraceHelloMsg hello = VtraceClientHelloMsg();
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&hello);
    return Bytes(bytes, bytes + sizeof(hello));
}

bool Send(HDC_SESSION session, const Bytes& payload)
{
    PeerMsg msg = devcomm_test::DataMsg(std::string(payload.begin(), payload.end()));
    bool sent = true;
    // PeerSend stands to the left of &&, so the remaining packets still go out after one fails,
    // and the result is false if any did.
    for (const Bytes& packet : hdc_test::Train(devcomm_test::EncodeMsg(msg), 524288)) {
        sent = velmar_hal::PeerSend(session, packet) && sent;
    }
    return sent;
}

// Walks the tree below root and keys files by their path relative to it. dirs receives bare
// directory names, not paths. A directory that can't be opened adds nothing.
void CollectFiles(const std::string& root, const std::string& rel, std::map<std::string, std::string>& files,
                  std::vector<std::string>* dirs = nullptr)
{
    DIR* dir = opendir((root + rel).c_str());
    if (dir == nullptr) {
        return;
    }
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        const std::string path = rel + "/" + name;
        struct stat st {};
        // An entry can vanish between readdir and stat, so a failure here skips it instead of
        // ending the walk.
        if (stat((root + path).c_str(), &st) != 0) {
            continue;
        }
        // Every directory is entered, whether its name matches or not. A file is kept if its name
        // ends in .txt with something before it, does not begin with schedule_tracer_, and has
        // "_event_" anywhere in its path, so a matching parent directory is enough.
        if (S_ISDIR(st.st_mode)) {
            if (dirs != nullptr && name.find("_event_") != std::string::npos) {
                dirs->push_back(name);
            }
            CollectFiles(root, path, files, dirs);
        } else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0 &&
                   path.find("_event_") != std::string::npos && name.rfind("schedule_tracer_", 0) != 0) {
            std::ifstream in(root + path, std::ios::binary);
            std::stringstream content;
            content << in.rdbuf();
            files[path] = content.str();
        }
    }
    closedir(dir);
}

}  // namespace

// The message is the header followed directly by the data. A negative bufLen writes the real data
// length into the header; any other value goes in as given, so a test can make the header disagree
// with the data.
Bytes EventMsg(const std::string& name, const std::string& time, int32_t devPid, uint8_t seqFlag,
               const std::string& data, int64_t bufLen)
{
    TraceEventMsgHead head = {};
    head.msgType = TRACE_MSG_EVENT;
    head.seqFlag = seqFlag;
    head.pid = devPid;
    // Longer names are cut to the field. A name that fills it has no terminating zero, while a
    // shorter one is followed by the zeros of the cleared header.
    std::memcpy(head.eventName, name.data(), std::min(name.size(), sizeof(head.eventName)));
    std::memcpy(head.eventTime, time.data(), std::min(time.size(), sizeof(head.eventTime)));
    head.bufLen = bufLen < 0 ? static_cast<uint32_t>(data.size()) : static_cast<uint32_t>(bufLen);
    Bytes msg(sizeof(head) + data.size());
    std::memcpy(msg.data(), &head, sizeof(head));
    if (!data.empty()) {
        std::memcpy(msg.data() + sizeof(head), data.data(), data.size());
    }
    return msg;
}

Bytes EndMsg()
{
    Bytes end(sizeof(TraceEndMsg), 0);
    // Only the type byte is set; OnMessage likewise tells messages apart by their first byte.
    end[0] = TRACE_MSG_END;
    return end;
}

void TraceClientTest::SetUp()
{
    velmar_hal::ResetAnswers();
    velmar_hal::ResetHdc();
    zqos_standin::SetInstantSleep(true);
    helloReply_ = HelloReply();
    velmar_hal::SetConnectHook([this](HDC_SESSION session, int devId) {
        std::lock_guard<std::mutex> lock(mutex_);
        sessionDev_[session] = devId;
    });
    peer_ = std::make_unique<hdc_test::DevicePeer>(
        [this](HDC_SESSION session, const Bytes& bytes) { OnMessage(session, bytes); });
    setenv("VELMAR_WORK_PATH", root_.Path().c_str(), 1);
    // Old records must go before TraceInit, since the check below wants exactly one success line.
    velmarlog::ClearRecords();
    TraceInit();
    ASSERT_EQ(vtrace_test::CountMessages(DLOG_INFO, "trace init success."), 1);
}

void TraceClientTest::TearDown()
{
    // The client stops while the peer can still answer its end message. The check for open driver
    // objects comes after the peer is gone, so that the peer's own are not counted, and before
    // ResetHdc starts the driver afresh.
    TraceExit();
    unsetenv("VELMAR_WORK_PATH");
    peer_.reset();
    EXPECT_EQ(hdc_test::OpenDriverObjects(), "") << "driver objects left open";
    velmar_hal::ResetHdc();
    zqos_standin::SetInstantSleep(false);
}

void TraceClientTest::OnMessage(HDC_SESSION session, const Bytes& bytes)
{
    PeerMsg msg;
    if (!devcomm_test::DecodeMsg(bytes, &msg)) {
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // The count check keeps operator[] from adding an unknown session as device 0; such a session
    // is filed under -1.
    const int32_t devId = sessionDev_.count(session) != 0 ? sessionDev_[session] : -1;
    if (msg.status == kLongLinkStatus) {
        links_[devId].push_back(session);
    } else if (!msg.payload.empty() && msg.payload[0] == TRACE_MSG_HELLO) {
        ++hellos_[devId];
        // Stored even when no answer is sent, so a test that turned answers off can fetch the
        // session with WaitForHello and reply through DeviceReplies.
        helloSessions_[devId] = session;
        if (!answerHello_) {
            changed_.notify_all();
            return;
        }
        // Copied under the lock because SetHelloReply may replace it once the lock is released.
        // Sending happens unlocked, so no driver call is made while holding mutex_.
        const Bytes reply = helloReply_;
        lock.unlock();
        Send(session, reply);
        Send(session, Bytes(kEndMarker, kEndMarker + std::strlen(kEndMarker)));
        return;
    } else if (!msg.payload.empty() && msg.payload[0] == TRACE_MSG_START && msg.payload.size() >= sizeof(TraceStartMsg)) {
        // Copied out because the payload bytes need not be aligned for the struct. A start message
        // shorter than the struct is not recorded.
        TraceStartMsg start;
        std::memcpy(&start, msg.payload.data(), sizeof(start));
        startTimeouts_[devId].push_back(start.timeout);
    } else if (!msg.payload.empty() && msg.payload[0] == TRACE_MSG_END) {
        // Counted whether or not the device answers. The answer goes out on the newest long link,
        // not on the session that brought the message.
        ++ends_[devId];
        auto link = links_.find(devId);
        if (endOnStop_ && link != links_.end() && !link->second.empty()) {
            HDC_SESSION newest = link->second.back();
            lock.unlock();
            Send(newest, EndMsg());
            changed_.notify_all();
            return;
        }
    }
    changed_.notify_all();
}

void TraceClientTest::EndOnStop(bool on)
{
    std::lock_guard<std::mutex> lock(mutex_);
    endOnStop_ = on;
}

void TraceClientTest::SetHelloReply(const Bytes& reply)
{
    std::lock_guard<std::mutex> lock(mutex_);
    helloReply_ = reply;
}

void TraceClientTest::AnswerHello(bool on)
{
    std::lock_guard<std::mutex> lock(mutex_);
    answerHello_ = on;
}

HDC_SESSION TraceClientTest::WaitForHello(int32_t devId)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition is tested before waiting, so a hello that has already arrived returns at once.
    // After 10 seconds without one the result is null.
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return helloSessions_.count(devId) != 0; });
    return helloSessions_.count(devId) != 0 ? helloSessions_[devId] : nullptr;
}

bool TraceClientTest::DeviceReplies(HDC_SESSION session, const Bytes& payload)
{
    return Send(session, payload);
}

// Counts the start messages received, not the entries in links_, so a link whose start has not
// arrived is not yet included.
bool TraceClientTest::WaitForLinks(int32_t devId, size_t count)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10),
                             [&] { return startTimeouts_[devId].size() >= count; });
}

// A thread's exit is visible only in the log, so this polls it: 1000 rounds of 10 ms, about 10
// seconds. SetUp clears the records, so the count runs from the start of the test.
bool TraceClientTest::WaitForExits(int32_t devId, size_t count)
{
    const std::string text = "vtrace recv thread exited, devId=" + std::to_string(devId) + ".";
    for (int i = 0; i < 1000; ++i) {
        if (static_cast<size_t>(vtrace_test::CountMessages(DLOG_INFO, text)) >= count) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Links are never taken out of links_, so after DeviceCloses this still returns the closed session
// until the client opens another.
HDC_SESSION TraceClientTest::NewestLink(int32_t devId) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = links_.find(devId);
    return it == links_.end() || it->second.empty() ? nullptr : it->second.back();
}

void TraceClientTest::DeviceSends(int32_t devId, const Bytes& payload)
{
    HDC_SESSION link = NewestLink(devId);
    // A failed ASSERT leaves only this function; the calling test runs on with the failure
    // recorded.
    ASSERT_NE(link, nullptr) << "device " << devId << " has no long link";
    Send(link, payload);
}

void TraceClientTest::DeviceCloses(int32_t devId)
{
    HDC_SESSION link = NewestLink(devId);
    ASSERT_NE(link, nullptr);
    velmar_hal::PeerClose(link);
}

size_t TraceClientTest::Hellos(int32_t devId) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = hellos_.find(devId);
    return it == hellos_.end() ? 0 : it->second;
}

size_t TraceClientTest::Ends(int32_t devId) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = ends_.find(devId);
    return it == ends_.end() ? 0 : it->second;
}

std::vector<int32_t> TraceClientTest::StartTimeouts(int32_t devId) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = startTimeouts_.find(devId);
    return it == startTimeouts_.end() ? std::vector<int32_t>{} : it->second;
}

std::vector<std::string> TraceClientTest::EventDirs() const
{
    std::map<std::string, std::string> files;
    std::vector<std::string> dirs;
    // The file map is needed only for the call and is dropped. Names come in readdir order, which
    // is not sorted.
    CollectFiles(root_.Path(), "", files, &dirs);
    return dirs;
}

std::map<std::string, std::string> TraceClientTest::EventFiles() const
{
    std::map<std::string, std::string> files;
    // Keys begin with "/" because the walk starts from an empty relative path, and the map sorts
    // them.
    CollectFiles(root_.Path(), "", files);
    return files;
}

}  // namespace trace_client_test
