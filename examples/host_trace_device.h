#ifndef EXAMPLES_HOST_TRACE_DEVICE_H
#define EXAMPLES_HOST_TRACE_DEVICE_H

// A simulated accelerator device on the driver stand-in's channel, for the example host's
// "--trace-device N": it answers the trace client's hello, and when the long link's start message
// arrives it sends two trace events (the first in two pieces); it ends the stream when the host
// asks it to. The host's receive thread writes the events into event files below the trace root.

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hdc_peer.h"

namespace vixo_example {

class SimulatedTraceDevice {
public:
    SimulatedTraceDevice();
    ~SimulatedTraceDevice();
    SimulatedTraceDevice(const SimulatedTraceDevice&) = delete;
    SimulatedTraceDevice& operator=(const SimulatedTraceDevice&) = delete;

    // Wait (up to 5 s) until the device has sent its events, and until it has ended the stream.
    bool WaitForEvents();
    bool WaitForEnd();

private:
    void OnMessage(HDC_SESSION session, const velmar_hal::Bytes& bytes);

    std::unique_ptr<hdc_test::DevicePeer> peer_;
    std::mutex mutex_;
    std::condition_variable changed_;
    HDC_SESSION link_ = nullptr;
    bool sent_ = false;
    bool ended_ = false;
};

// The example host's collection of a simulated device's trace events: started when made, stopped
// and reported (the event files written below the trace root) by Finish.
class DeviceTraceRun {
public:
    explicit DeviceTraceRun(int32_t devId);
    ~DeviceTraceRun();
    DeviceTraceRun(const DeviceTraceRun&) = delete;
    DeviceTraceRun& operator=(const DeviceTraceRun&) = delete;

    // False, with a message, when the device did not end its stream or its events did not reach
    // their files: this run's files, each with data (those of earlier runs below the same root
    // are not counted).
    bool Finish();

private:
    std::map<std::string, off_t> earlier_;
    SimulatedTraceDevice device_;
    int32_t devId_;
    bool stopped_ = false;
};

}  // namespace vixo_example

#endif
