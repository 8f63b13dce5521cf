#ifndef TESTS_TRACE_CLIENT_TRACE_CLIENT_FIXTURE_H
#define TESTS_TRACE_CLIENT_TRACE_CLIENT_FIXTURE_H

// The tracing library set up as its load would set it up, with the trace root in a scratch
// directory, over the real device communication layer and the driver stand-in's channel, against
// a scripted device: it answers the hello, notes each long link and its start message, notes the
// host's end messages, and lets a test send events and end messages on a device's long link.

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hdc_peer.h"
#include "proto_msg.h"
#include "trace_test_support.h"

namespace trace_client_test {

// An event message: the 116-byte header and `data`; `bufLen` as the device claims it.
devcomm_test::Bytes EventMsg(const std::string& name, const std::string& time, int32_t devPid, uint8_t seqFlag,
                             const std::string& data, int64_t bufLen = -1);
devcomm_test::Bytes EndMsg();

class TraceClientTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Whether the device answers the host's end message with an end message on its long link (on
    // unless set), so that a stopped thread ends at once.
    void EndOnStop(bool on);
    // How the device answers the hello: its bytes (a good reply unless set).
    void SetHelloReply(const devcomm_test::Bytes& reply);
    // Whether the device answers the hello itself (on unless set); when off the test answers on
    // the hello's session.
    void AnswerHello(bool on);
    // Waits (up to 10 s) for the newest hello of `devId`; its session, or NULL on time-out.
    HDC_SESSION WaitForHello(int32_t devId);
    // The device sends `payload` as one data message on `session`; false when it is closed.
    static bool DeviceReplies(HDC_SESSION session, const devcomm_test::Bytes& payload);
    // Waits (up to 10 s) until device `devId` has sent `count` start messages; false on time-out.
    bool WaitForLinks(int32_t devId, size_t count);
    // Waits until the receive thread of `devId` has logged its exit `count` times.
    bool WaitForExits(int32_t devId, size_t count);
    // The device sends `payload` as one data message on its newest long link.
    void DeviceSends(int32_t devId, const devcomm_test::Bytes& payload);
    // Closes the device's newest long link from the device side.
    void DeviceCloses(int32_t devId);
    // The device's newest long link, NULL when it has none.
    HDC_SESSION NewestLink(int32_t devId) const;

    size_t Hellos(int32_t devId) const;
    size_t Ends(int32_t devId) const;
    std::vector<int32_t> StartTimeouts(int32_t devId) const;
    // Event files below the root: path relative to the root, and content.
    std::map<std::string, std::string> EventFiles() const;
    // Event directories below the root, by name.
    std::vector<std::string> EventDirs() const;
    const std::string& Root() const { return root_.Path(); }

private:
    void OnMessage(HDC_SESSION session, const devcomm_test::Bytes& bytes);

    vtrace_test::ScratchDir root_;
    std::unique_ptr<hdc_test::DevicePeer> peer_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    devcomm_test::Bytes helloReply_;
    std::map<HDC_SESSION, int32_t> sessionDev_;
    std::map<int32_t, std::vector<HDC_SESSION>> links_;
    std::map<int32_t, std::vector<int32_t>> startTimeouts_;
    std::map<int32_t, size_t> hellos_;
    std::map<int32_t, HDC_SESSION> helloSessions_;
    bool answerHello_ = true;
    std::map<int32_t, size_t> ends_;
    bool endOnStop_ = true;
};

}  // namespace trace_client_test

#endif
