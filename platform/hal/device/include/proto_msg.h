#ifndef VIXO_TEST_SUPPORT_PROTO_MSG_H
#define VIXO_TEST_SUPPORT_PROTO_MSG_H

// Messages of the device communication layer as the device side builds and reads them: the
// 24-byte header decoded field by field, and the payload.

#include <cstdint>
#include <string>

#include "velmar_hal/hdc_control.h"

namespace devcomm_test {

using velmar_hal::Bytes;

struct PeerMsg {
    uint16_t magic = 0xC396;
    uint8_t version = 0x10;
    uint16_t reqType = 0;
    uint16_t devId = 0;
    uint32_t totalLen = 0;
    uint32_t sliceLen = 0;
    uint32_t offset = 0;
    uint16_t msgType = 0;
    uint16_t status = 0;
    Bytes payload;
};

// Header and payload as they travel; sliceLen is written as it stands, right or wrong.
Bytes EncodeMsg(const PeerMsg& msg);
// False when fewer than 24 bytes.
bool DecodeMsg(const Bytes& bytes, PeerMsg* msg);
// A data message carrying `payload` (sliceLen and totalLen its length).
PeerMsg DataMsg(const std::string& payload, uint16_t status = 6);
// A header-only control message.
PeerMsg CtrlMsg(uint16_t status, uint16_t reqType = 0, uint16_t devId = 0);
std::string PayloadOf(const PeerMsg& msg);

}  // namespace devcomm_test

#endif
