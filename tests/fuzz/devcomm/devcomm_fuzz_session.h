#ifndef TESTS_FUZZ_DEVCOMM_DEVCOMM_FUZZ_SESSION_H
#define TESTS_FUZZ_DEVCOMM_DEVCOMM_FUZZ_SESSION_H

// What both device-bytes fuzzers share: instant sleeps, input records, and one session to a
// device whose side is fed from the input.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "oxacore_api.h"
#include "velmar_hal/hdc_control.h"

// Instant sleeps and a quiet log, once.
void DevcommFuzzInit();
// Before each input: a clean stand-in and an empty log, so nothing piles up over a run.
void DevcommFuzzReset();

// Records of the input: a little-endian 16-bit length and that many bytes (cut at the end).
std::vector<velmar_hal::Bytes> SplitRecords(const uint8_t* data, size_t size);

class DevcommFuzzSession {
public:
    ~DevcommFuzzSession();
    bool Open();
    // The device sends one message, cut into channel packets.
    void SendMessage(const velmar_hal::Bytes& message);
    void CloseDeviceSide();
    void Close();
    CommHandle Handle() const;

private:
    void* client_ = nullptr;
    void* session_ = nullptr;
};

#endif
