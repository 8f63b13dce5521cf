#ifndef DEVCOMM_OXACORE_API_REQUEST_H
#define DEVCOMM_OXACORE_API_REQUEST_H

// Requests and receives for callers inside the library that must be able to end a wait early,
// also in the middle of a message (the device trace client at a stop or unload).

#include <atomic>

#include "oxa_wait_limit.h"
#include "oxacore_api.h"

namespace Oxa {

// OxaSendMsgAndGetResultByType whose wait for the replies also ends, as a channel failure, soon
// after `*stop` reads true (NULL: never). The whole exchange lasts about as long as the option's
// poll at most, whatever the device replies.
OXA_EXPORT int32_t SendMsgAndGetResultUntil(drvHdcServiceType service, const tlv_req* req, char* result,
                                            uint32_t resultLen, const std::atomic<bool>* stop);

// OxaRecvMsg whose wait, for a message to start and inside one, also ends at `limit` (NULL: none),
// with the layer's own codes: a message cut off (it trickled, or the limit ended it) is
// PROTO_MSG_CUT_OFF and a closed session PROTO_SESSION_CLOSED, where OxaRecvMsg says 1 and 10.
OXA_EXPORT int32_t RecvMsgUntil(OxaCommHandle handle, char** buf, uint32_t* len, uint32_t timeout,
                                const WaitLimit* limit);

}  // namespace Oxa

#endif
