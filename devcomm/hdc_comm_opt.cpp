#include "hdc_comm_opt.h"

#include "hdc_api.h"
#include "oxa_hdc_device.h"
#include "oxa_log.h"
#include "oxa_xumi.h"
#include "zqos/zqos.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <new>

namespace Oxa {
namespace {

// The highest service type accepted, itself included.
constexpr int HDC_SERVICE_MAX = HDC_SERVICE_TYPE_USER_END;

// Reads a base-10 int from the start of `text` as the standard string-to-int conversion does:
// leading white space and a sign allowed, reading stops at the first non-digit; no digits or a
// value outside the 32-bit range is an error.
bool ParseOptValue(const std::string& text, int* value)
{
    const char* start = text.c_str();
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would make a good number look out of range.
    errno = 0;
    long parsed = std::strtol(start, &end, 10);
    // "12ab" gives 12, while "ab" leaves `end` at `start` and fails. Where long has 64 bits,
    // "3000000000" parses without ERANGE, and only the comparison with INT_MAX rejects it before
    // the cast.
    if (end == start || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX) {
        return false;
    }
    *value = static_cast<int>(parsed);
    return true;
}

// Missing is kept apart from NotANumber because an absent key can be legitimate, as the host pid
// in Connect is. NotANumber also covers numbers that do not fit an int.
enum class OptValue { Found, Missing, NotANumber };

// Writes `value` only for Found; otherwise the caller's initial value stays.
OptValue ReadOptValue(const OptInfo& info, const std::string& key, int* value)
{
    auto it = info.find(key);
    if (it == info.end()) {
        return OptValue::Missing;
    }
    return ParseOptValue(it->second, value) ? OptValue::Found : OptValue::NotANumber;
}

}  // namespace

std::string HdcCommOpt::CommOptName()
{
    return "HDC";
}

OptType HdcCommOpt::GetOptType()
{
    return COMM_HDC;
}

OptHandle HdcCommOpt::OpenServer(const OptInfo& info)
{
    if (info.empty()) {
        OXA_LOGE("open server input invalid");
        return OXA_OPT_INVALID_HANDLE;
    }
    int devId = 0;
    int serviceType = 0;
    OptValue dev = ReadOptValue(info, OPT_DEVICE_KEY, &devId);
    if (dev == OptValue::Missing) {
        OXA_LOGE("open server input parameter invalid, DeviceId not found");
        return OXA_OPT_INVALID_HANDLE;
    }
    OptValue service = ReadOptValue(info, OPT_SERVICE_KEY, &serviceType);
    if (service == OptValue::Missing) {
        OXA_LOGE("open server input parameter invalid, ServiceType not found");
        return OXA_OPT_INVALID_HANDLE;
    }
    // Looked at only after both keys are known to exist, so an unreadable device id together with
    // an absent service type is reported as the absent service type.
    if (dev == OptValue::NotANumber || service == OptValue::NotANumber) {
        OXA_LOGE("Value of device id or service type is not a number");
        return OXA_OPT_INVALID_HANDLE;
    }
    if (devId < 0 || serviceType > HDC_SERVICE_MAX) {
        return OXA_OPT_INVALID_HANDLE;
    }
    OXA_RUN_LOGI("open device[%d] server[%d]", devId, serviceType);
    void* server = HdcServerCreate(devId, static_cast<drvHdcServiceType>(serviceType));
    // NULL is translated to the option's own invalid value, so callers compare with that constant
    // alone and need not know how handles are made.
    return server == nullptr ? OXA_OPT_INVALID_HANDLE : reinterpret_cast<OptHandle>(server);
}

// Can block for about three seconds while the driver reports the server busy, as HdcServerDestroy
// repeats its request.
int HdcCommOpt::CloseServer(const OptHandle& server) const
{
    if (server == OXA_OPT_INVALID_HANDLE) {
        OXA_LOGE("close server input invalid");
        return -1;
    }
    OXA_RUN_LOGI("close device server");
    return HdcServerDestroy(reinterpret_cast<void*>(server));
}

// Needs only the service type; the device is chosen later, for each session, in Connect.
OptHandle HdcCommOpt::OpenClient(const OptInfo& info)
{
    if (info.empty()) {
        OXA_LOGE("open client input invalid");
        return OXA_OPT_INVALID_HANDLE;
    }
    int serviceType = 0;
    OptValue service = ReadOptValue(info, OPT_SERVICE_KEY, &serviceType);
    if (service == OptValue::Missing) {
        OXA_LOGE("open client input parameter invalid, ServiceType not found");
        return OXA_OPT_INVALID_HANDLE;
    }
    if (service == OptValue::NotANumber) {
        OXA_LOGE("Value of service type is not a number");
        return OXA_OPT_INVALID_HANDLE;
    }
    if (serviceType > HDC_SERVICE_MAX) {
        OXA_LOGE("open client input type out of range");
        return OXA_OPT_INVALID_HANDLE;
    }
    void* client = HdcClientCreate(static_cast<drvHdcServiceType>(serviceType));
    if (client == nullptr) {
        OXA_LOGE("hdc client create exception");
        return OXA_OPT_INVALID_HANDLE;
    }
    return reinterpret_cast<OptHandle>(client);
}

// The handle is left unchanged even on success, unlike in Close, so the caller has to stop using
// it.
int HdcCommOpt::CloseClient(OptHandle& client) const
{
    if (client == OXA_OPT_INVALID_HANDLE) {
        OXA_LOGE("hdc close client input invalid");
        return -1;
    }
    return HdcClientDestroy(reinterpret_cast<void*>(client));
}

// The session returned belongs to the caller, who ends it with Close.
OptHandle HdcCommOpt::Accept(OptHandle server) const
{
    if (server == OXA_OPT_INVALID_HANDLE) {
        OXA_LOGE("hdc accept input invalid");
        return OXA_OPT_INVALID_HANDLE;
    }
    void* session = HdcServerAccept(reinterpret_cast<void*>(server));
    return session == nullptr ? OXA_OPT_INVALID_HANDLE : reinterpret_cast<OptHandle>(session);
}

OptHandle HdcCommOpt::Connect(OptHandle client, const OptInfo& info)
{
    if (client == OXA_OPT_INVALID_HANDLE || info.empty()) {
        OXA_LOGE("hdc connect input invalid");
        return OXA_OPT_INVALID_HANDLE;
    }
    int devId = 0;
    OptValue dev = ReadOptValue(info, OPT_DEVICE_KEY, &devId);
    if (dev == OptValue::Missing) {
        OXA_LOGE("connect input parameter invalid, DeviceId not found");
        return OXA_OPT_INVALID_HANDLE;
    }
    if (dev == OptValue::NotANumber) {
        OXA_LOGE("Value of device id is not a number");
        return OXA_OPT_INVALID_HANDLE;
    }
    // Valid ids run from 0 to OXA_DEV_ID_SLOTS - 1. The cast keeps the comparison between signed
    // values.
    if (devId < 0 || devId >= static_cast<int>(OXA_DEV_ID_SLOTS)) {
        OXA_LOGE("devId invalid");
        return OXA_OPT_INVALID_HANDLE;
    }
    void* session = nullptr;
    int ret = 0;
    int hostPid = 0;
    OptValue pid = ReadOptValue(info, OPT_PID_KEY, &hostPid);
    // Leaving the pid out selects the plain connect. A pid that is present but unreadable or
    // negative fails the call and does not fall back to that form, so a bad setting cannot
    // silently connect without naming the process.
    if (pid == OptValue::Missing) {
        ret = HdcSessionConnect(0, devId, reinterpret_cast<void*>(client), &session);
    } else {
        if (pid == OptValue::NotANumber) {
            OXA_LOGE("Value of host pid is not a number");
            return OXA_OPT_INVALID_HANDLE;
        }
        if (hostPid < 0) {
            return OXA_OPT_INVALID_HANDLE;
        }
        ret = HalHdcSessionConnect(0, devId, hostPid, reinterpret_cast<void*>(client), &session);
    }
    if (ret != 0) {
        OXA_LOGE("hdc connect error: %d", ret);
        return OXA_OPT_INVALID_HANDLE;
    }
    return reinterpret_cast<OptHandle>(session);
}

int HdcCommOpt::Close(OptHandle& session) const
{
    if (session == OXA_OPT_INVALID_HANDLE) {
        OXA_LOGE("hdc close input invalid");
        return -1;
    }
    int ret = HdcSessionClose(reinterpret_cast<void*>(session));
    // Cleared even when the driver reports a failure, so a second Close through the same variable
    // is refused above and does not reach the driver with an old pointer. The result still tells
    // of the failure.
    session = OXA_OPT_INVALID_HANDLE;
    return ret;
}

int HdcCommOpt::Write(OptHandle session, const void* buf, int len, int flag)
{
    if (session == OXA_OPT_INVALID_HANDLE || buf == nullptr || len <= 0) {
        OXA_LOGE("hdc write input invalid");
        return -1;
    }
    void* target = reinterpret_cast<void*>(session);
    // Every flag other than COMM_OPT_BLOCK means a write that does not wait; no flag is taken as a
    // time limit here, in contrast to Read.
    return flag == COMM_OPT_BLOCK ? HdcWrite(target, buf, len) : HdcWriteNb(target, buf, len);
}

int HdcCommOpt::Read(OptHandle session, void** buf, int& len, int flag)
{
    if (session == OXA_OPT_INVALID_HANDLE || buf == nullptr) {
        OXA_LOGE("hdc read input invalid");
        return -1;
    }
    void* source = reinterpret_cast<void*>(session);
    if (flag == COMM_OPT_BLOCK) {
        return HdcRead(source, buf, &len);
    }
    // Any flag that is neither of the two constants is itself the time limit: 500 waits up to 500
    // ms.
    if (flag != COMM_OPT_NOBLOCK) {
        return HdcReadTimeout(source, static_cast<uint32_t>(flag), buf, &len);
    }
    // Without a limit the poll may last its whole span, 141 * 142 / 2 = 10011 ms of pauses.
    return HdcPollRead(source, buf, &len, nullptr);
}

int HdcPollRead(void* session, void** buf, int* len, const WaitLimit* limit)
{
    if (session == nullptr || buf == nullptr || len == nullptr) {
        return HdcReadNb(session, buf, len);  // refuses with the missing argument's record
    }
    // Gathers the packets of the message. `buf` and `len` are filled by Hand only after a complete
    // read, so for other results this function leaves them alone.
    HdcJoinedMsg joined;
    int ret = HdcPollReadInto(session, joined, limit);
    return ret == 0 ? joined.Hand(buf, len) : ret;
}

int HdcPollReadInto(void* session, HdcMsgSink& sink, const WaitLimit* limit)
{
    for (int attempt = 1; attempt <= HDC_POLL_TRIES; ++attempt) {
        int ret = HdcSessionReadInto(session, HDC_FLAG_NOWAIT, 0, sink, limit);
        if (ret != HDC_READ_NO_DATA) {
            return ret;
        }
        if (limit != nullptr && limit->Reached()) {
            OXA_LOGW("poll ended by its wait limit after %d times", attempt);
            return -1;
        }
        (void)zqSleep(static_cast<uint32_t>(attempt));
    }
    OXA_LOGW("no received request in %d times", HDC_POLL_TRIES + 1);
    return -1;
}

std::shared_ptr<OxaDevice> HdcCommOpt::GetDevice()
{
    // Created on the first call and kept, so later calls share the same device object. If memory
    // is short the member stays empty and the next call tries again.
    if (device_ == nullptr) {
        OxaHdcDevice* made = new (std::nothrow) OxaHdcDevice();
        if (made == nullptr) {
            OXA_LOGE("Failed to get hdc device.");
            return nullptr;
        }
        device_.reset(made);
    }
    return device_;
}

// Present to satisfy the interface; calling it has no effect.
void HdcCommOpt::Timer() const {}

}  // namespace Oxa
