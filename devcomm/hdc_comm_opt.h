#ifndef DEVCOMM_HDC_COMM_OPT_H
#define DEVCOMM_HDC_COMM_OPT_H

// The communication option over the driver's host-device channel.

#include "hdc_api.h"
#include "oxa_comm_opt.h"
#include "oxa_wait_limit.h"

namespace Oxa {

class OXA_EXPORT HdcCommOpt : public OxaCommOpt {
public:
    std::string CommOptName() override;
    OptType GetOptType() override;
    OptHandle OpenServer(const OptInfo& info) override;
    int CloseServer(const OptHandle& server) const override;
    OptHandle OpenClient(const OptInfo& info) override;
    int CloseClient(OptHandle& client) const override;
    OptHandle Accept(OptHandle server) const override;
    OptHandle Connect(OptHandle client, const OptInfo& info) override;
    int Close(OptHandle& session) const override;
    int Write(OptHandle session, const void* buf, int len, int flag) override;
    // flag 0 waits; 1 polls 141 times, pausing 1, 2, ... ms (about 10 s); 2 and more wait that
    // many milliseconds; each for a message to start (see HdcSessionRead for the rest of it).
    int Read(OptHandle session, void** buf, int& len, int flag) override;
    std::shared_ptr<OxaDevice> GetDevice() override;
    void Timer() const override;
};

// The option's non-blocking poll: HDC_POLL_TRIES attempts, pausing 1, 2, ... ms after each one
// that finds no data (HDC_POLL_SPAN_MS in all). With a limit it also ends, as finding nothing,
// once the limit is reached.
constexpr int HDC_POLL_TRIES = 141;
constexpr uint32_t HDC_POLL_SPAN_MS = HDC_POLL_TRIES * (HDC_POLL_TRIES + 1) / 2;
OXA_EXPORT int HdcPollRead(void* session, void** buf, int* len, const WaitLimit* limit);
// The same poll reading into `sink` (see HdcSessionReadInto).
OXA_EXPORT int HdcPollReadInto(void* session, HdcMsgSink& sink, const WaitLimit* limit);

}  // namespace Oxa

#endif
