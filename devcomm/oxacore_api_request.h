#ifndef DEVCOMM_OXACORE_API_REQUEST_H
#define DEVCOMM_OXACORE_API_REQUEST_H

// One-shot requests for callers inside the library that must be able to end the wait for the
// replies early (the device trace client at unload).

#include <atomic>

#include "oxacore_api.h"

namespace Oxa {

// OxaSendMsgAndGetResultByType whose wait for the replies also ends, as a channel failure, soon
// after `*stop` reads true (NULL: never). The whole exchange lasts about as long as the option's
// poll at most, whatever the device replies.
OXA_EXPORT int32_t SendMsgAndGetResultUntil(drvHdcServiceType service, const tlv_req* req, char* result,
                                            uint32_t resultLen, const std::atomic<bool>* stop);

}  // namespace Oxa

#endif
