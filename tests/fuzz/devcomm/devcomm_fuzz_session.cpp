/*
 * Supports fuzzing of the HDC transport: it cuts raw input into records and manages one client and
 * session whose device side can reply or hang up. Open must succeed before messages are sent.
 */
#include "devcomm_fuzz_session.h"

#include "hdc_peer.h"
#include "hdc_api.h"
#include "oxacore_api_opt.h"
#include "velmarlog/log_control.h"
#include "zqos/zqos_control.h"

void DevcommFuzzInit()
{
    zqos_standin::SetInstantSleep(true);
    velmarlog::SetEnabledLevel(4);
}

void DevcommFuzzReset()
{
    velmar_hal::ResetHdc();
    velmarlog::ClearRecords();
}

// A record is a two-byte little-endian length and its payload. A length beyond the input is cut to
// what remains: 05 00 AA BB gives the record AA BB. A lone last byte is dropped.
std::vector<velmar_hal::Bytes> SplitRecords(const uint8_t* data, size_t size)
{
    std::vector<velmar_hal::Bytes> records;
    size_t at = 0;
    while (at + 2 <= size) {
        size_t len = static_cast<size_t>(data[at]) | (static_cast<size_t>(data[at + 1]) << 8);
        at += 2;
        if (len > size - at) {
            len = size - at;
        }
        records.emplace_back(data + at, data + at + len);
        at += len;
    }
    return records;
}

DevcommFuzzSession::~DevcommFuzzSession()
{
    Close();
}

bool DevcommFuzzSession::Open()
{
    if (Oxa::RegisterCommOpt(COMM_HDC) != 0) {
        return false;
    }
    client_ = Oxa::HdcClientCreate(HDC_SERVICE_TYPE_BBOX);
    // If connecting fails, client_ stays set and Close destroys it.
    return client_ != nullptr && Oxa::HdcSessionConnect(0, 0, client_, &session_) == 0;
}

void DevcommFuzzSession::SendMessage(const velmar_hal::Bytes& message)
{
    hdc_test::DevicePeer::Reply(session_, message);
}

void DevcommFuzzSession::CloseDeviceSide()
{
    velmar_hal::PeerClose(session_);
}

void DevcommFuzzSession::Close()
{
    // The session goes before its client; nulling both lets the destructor call Close again.
    if (session_ != nullptr) {
        Oxa::HdcSessionDestroy(session_);
        session_ = nullptr;
    }
    if (client_ != nullptr) {
        Oxa::HdcClientDestroy(client_);
        client_ = nullptr;
    }
}

CommHandle DevcommFuzzSession::Handle() const
{
    return CommHandle{COMM_HDC, reinterpret_cast<OptHandle>(session_), NR_COMPONENTS, 0, nullptr};
}
