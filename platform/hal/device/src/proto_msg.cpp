/*
 * Converts messages between a struct and their wire form, a 24-byte little-endian header followed
 * by the payload. EncodeMsg and DecodeMsg use the same field offsets, so a change to one must be
 * made in the other. The remaining helpers build common messages and read a payload as text.
 */
#include "proto_msg.h"

#include <algorithm>

namespace devcomm_test {

namespace {

constexpr size_t MSG_HEAD = 24;

// Writes the lowest byte first: 0xC396 in 2 bytes becomes 96 C3. Higher bytes that do not fit are
// dropped.
void Put(Bytes& out, size_t at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out[at + i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

uint32_t Get(const Bytes& in, size_t at, int bytes)
{
    uint32_t value = 0;
    // Starts from the highest byte, so each shift makes room for the next lower one.
    for (int i = bytes - 1; i >= 0; --i) {
        value = (value << 8) | in[at + i];
    }
    return value;
}

}  // namespace

Bytes EncodeMsg(const PeerMsg& msg)
{
    // Zero filling matters for byte 3, which no field below writes.
    Bytes out(MSG_HEAD + msg.payload.size(), 0);
    Put(out, 0, msg.magic, 2);
    Put(out, 2, msg.version, 1);
    Put(out, 4, msg.reqType, 2);
    Put(out, 6, msg.devId, 2);
    Put(out, 8, msg.totalLen, 4);
    Put(out, 12, msg.sliceLen, 4);
    Put(out, 16, msg.offset, 4);
    Put(out, 20, msg.msgType, 2);
    Put(out, 22, msg.status, 2);
    std::copy(msg.payload.begin(), msg.payload.end(), out.begin() + MSG_HEAD);
    return out;
}

// On false, msg is left untouched. The payload is whatever follows the header; sliceLen is not
// checked against it.
bool DecodeMsg(const Bytes& bytes, PeerMsg* msg)
{
    if (bytes.size() < MSG_HEAD) {
        return false;
    }
    msg->magic = static_cast<uint16_t>(Get(bytes, 0, 2));
    msg->version = static_cast<uint8_t>(Get(bytes, 2, 1));
    msg->reqType = static_cast<uint16_t>(Get(bytes, 4, 2));
    msg->devId = static_cast<uint16_t>(Get(bytes, 6, 2));
    msg->totalLen = Get(bytes, 8, 4);
    msg->sliceLen = Get(bytes, 12, 4);
    msg->offset = Get(bytes, 16, 4);
    msg->msgType = static_cast<uint16_t>(Get(bytes, 20, 2));
    msg->status = static_cast<uint16_t>(Get(bytes, 22, 2));
    msg->payload.assign(bytes.begin() + MSG_HEAD, bytes.end());
    return true;
}

PeerMsg DataMsg(const std::string& payload, uint16_t status)
{
    PeerMsg msg;
    msg.payload.assign(payload.begin(), payload.end());
    msg.sliceLen = static_cast<uint32_t>(payload.size());
    msg.totalLen = msg.sliceLen;
    msg.status = status;
    return msg;
}

// Both lengths and the payload keep their empty defaults.
PeerMsg CtrlMsg(uint16_t status, uint16_t reqType, uint16_t devId)
{
    PeerMsg msg;
    msg.msgType = 1;
    msg.status = status;
    msg.reqType = reqType;
    msg.devId = devId;
    return msg;
}

std::string PayloadOf(const PeerMsg& msg)
{
    return std::string(msg.payload.begin(), msg.payload.end());
}

}  // namespace devcomm_test
