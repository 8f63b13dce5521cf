// Reading one message: the packets of one or more driver receives handed, in arrival order, to
// where the message goes.
#include "hdc_api.h"

#include <algorithm>
#include <chrono>
#include <climits>

#include "cbnd/cbnd.h"
#include "hdc_driver.h"
#include "hdc_given_up.h"
#include "hdc_packet.h"
#include "memory_utils.h"
#include "zqos/zqos.h"

namespace Oxa {
namespace {

using Clock = std::chrono::steady_clock;

// Once part of a message is in, a non-blocking read polls this many times, 1 ms apart, for each
// further packet: giving up at once would lose the message.
constexpr int HDC_REST_POLLS = 2000;
constexpr uint32_t HDC_REST_POLL_PAUSE_MS = 1;
// For the same reason a timed read waits at least this long for each further packet of a started
// message, however short the caller's own wait.
constexpr uint32_t HDC_REST_WAIT_MS = 2000;
// A started message must be whole within the caller's wait for a message plus one such gap, and
// never later than this after its first packet: a device that sends a packet now and then but
// never the last would hold the read for ever. This is about the option's poll, the longest the
// layer waits for a peer that says nothing; a message of any length the layer takes crosses the
// channel in a small part of it.
constexpr uint32_t HDC_MSG_WAIT_CAP_MS = 10000;
// A timed wait that a stop flag may end early is taken in pieces of at most this long.
constexpr uint32_t HDC_STOP_CHECK_MS = 50;
// Callers hold lengths in an int.
constexpr uint64_t HDC_MAX_MESSAGE_LEN = INT_MAX;

// No data, a closed session and a timeout get codes of their own, so a caller can tell them from a
// failure, which is -1.
int MapRecvResult(int ret)
{
    switch (ret) {
        case DRV_ERROR_NONE:
            return 0;
        case DRV_ERROR_NO_DATA:
            return HDC_READ_NO_DATA;
        case DRV_ERROR_SOCKET_CLOSE:
            OXA_LOGI("Session is closed.");
            return HDC_READ_CLOSED;
        case DRV_ERROR_WAIT_TIMEOUT:
            return HDC_READ_TIMEOUT;
        default:
            OXA_LOGE("Hdc Receive, error %d", ret);
            return -1;
    }
}

// Milliseconds from `now` to `end`, rounded up; 0 once it has passed.
uint32_t MsUntil(Clock::time_point now, Clock::time_point end)
{
    if (now >= end) {
        return 0;
    }
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(end - now).count();
    return static_cast<uint32_t>(std::min<int64_t>(ms, UINT32_MAX));
}

// Hands the payload of buffer `index` of `msg` to `sink`; false when the packet is refused. `total`
// counts the bytes of the message so far; `last` is set by a packet that ends the message, also by
// one that is refused.
bool HdcStorePackage(drvHdcMsg* msg, int index, uint64_t& total, HdcMsgSink& sink, IdeLastPacket& last)
{
    char* buffer = nullptr;
    int bufLen = 0;
    int ret = HDC_DRV(drvHdcGetMsgBuffer, msg, index, &buffer, &bufLen);
    if (ret != DRV_ERROR_NONE) {
        OXA_LOGE("Hdc Get Msg Buffer, error %d", ret);
        return false;
    }
    if (buffer == nullptr || bufLen == 0) {
        return true;
    }
    IdeHdcPacket head = {};
    if (bufLen >= static_cast<int>(IDE_HDC_PAYLOAD_OFFSET)) {
        (void)memcpy_s(&head, sizeof(head), buffer, IDE_HDC_PAYLOAD_OFFSET);
        last.last = head.isLast == 1 ? 1 : last.last;
    }
    if (bufLen < static_cast<int>(IDE_HDC_PACKET_HEAD)) {
        OXA_LOGE("packet buffer of %d bytes is shorter than its header", bufLen);
        return false;
    }
    if (head.len > static_cast<uint32_t>(bufLen) - IDE_HDC_PACKET_HEAD) {
        OXA_LOGE("packet len %u exceeds its buffer of %d bytes", head.len, bufLen);
        return false;
    }
    if (head.type != IDE_HDC_PACKET_TYPE) {
        OXA_LOGE("packet type 0x%x is not a channel packet", head.type);
        return false;
    }
    if (total + head.len > HDC_MAX_MESSAGE_LEN) {
        OXA_LOGE("buf_len : %llu, packet->len: %u", static_cast<unsigned long long>(total), head.len);
        return false;
    }
    if (head.len > 0 && !sink.Take(buffer + IDE_HDC_PAYLOAD_OFFSET, head.len)) {
        return false;
    }
    total += head.len;
    return true;
}

// True when one of the `count` buffers of `msg` is the last packet of a message; `bytes` grows by
// what they carry.
bool HoldsLastPacket(drvHdcMsg* msg, int count, uint64_t& bytes)
{
    bool last = false;
    for (int i = 0; i < count; ++i) {
        char* buffer = nullptr;
        int bufLen = 0;
        if (HDC_DRV(drvHdcGetMsgBuffer, msg, i, &buffer, &bufLen) != DRV_ERROR_NONE || buffer == nullptr ||
            bufLen < static_cast<int>(IDE_HDC_PAYLOAD_OFFSET)) {
            continue;
        }
        IdeHdcPacket head = {};
        (void)memcpy_s(&head, sizeof(head), buffer, IDE_HDC_PAYLOAD_OFFSET);
        bytes += static_cast<uint32_t>(bufLen);
        last = last || head.isLast == 1;
    }
    return last;
}

enum class CutOff { kGap, kWhole, kLimit };

// One read of one message: what it waits for, and for how long, at each receive. Before a message
// has started it waits as the caller asked; once a message has started, or the rest of one given
// up earlier has begun to come in (a device may never send its last packet), for each further
// packet up to the gap, for the whole up to its deadline, and never past the caller's limit.
class MsgRead {
public:
    MsgRead(void* session, int flag, uint32_t timeout, const WaitLimit* limit, HdcMsgSink& sink)
        : session_(session), flag_(flag), limit_(limit), sink_(sink), begin_(Clock::now()),
          passOver_(HdcRestGivenUp(session))
    {
        const uint32_t wait = flag == HDC_FLAG_NOWAIT ? 0 : flag == HDC_FLAG_WAIT_TIMEOUT ? timeout : HDC_MSG_WAIT_CAP_MS;
        startEnd_ = begin_ + std::chrono::milliseconds(timeout);
        gapMs_ = std::max(wait, HDC_REST_WAIT_MS);
        wholeMs_ = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{wait} + HDC_REST_WAIT_MS, HDC_MSG_WAIT_CAP_MS));
    }

    // The read's result; `msg` is freed on every path.
    int Run(drvHdcMsg* msg)
    {
        int ret = Loop(msg);
        if (ret != 0) {
            (void)HDC_DRV(drvHdcFreeMsg, msg);
            return ret;
        }
        ret = HDC_DRV(drvHdcFreeMsg, msg);
        if (ret != DRV_ERROR_NONE) {
            OXA_LOGE("Hdc Free Msg, error: %d", ret);
            return -1;
        }
        if (total_ == 0) {
            OXA_LOGE("received message holds no bytes");
            return -1;
        }
        return 0;
    }

private:
    struct Receive {
        uint64_t flag;
        uint32_t wait;
        bool shortened;  // cut to the caller's limit: its end decides nothing by itself
    };

    bool LimitReached() const { return limit_ != nullptr && limit_->Reached(); }

    // The next receive while no message has started; false when the caller's wait is over.
    bool StartReceive(Receive& next) const
    {
        if (flag_ == HDC_FLAG_NOWAIT) {
            next = {HDC_FLAG_NOWAIT, 0, false};
            return true;
        }
        if (LimitReached()) {
            return false;
        }
        if (flag_ == HDC_FLAG_WAIT && limit_ == nullptr) {
            next = {HDC_FLAG_WAIT, 0, false};
            return true;
        }
        const Clock::time_point now = Clock::now();
        uint32_t wait = flag_ == HDC_FLAG_WAIT ? UINT32_MAX : MsUntil(now, startEnd_);
        if (wait == 0) {
            return false;
        }
        next = {HDC_FLAG_WAIT_TIMEOUT, Bounded(now, wait), false};
        next.shortened = next.wait < wait;
        return true;
    }

    // The next receive of a started message; false with the reason when it is to be given up.
    bool RestReceive(Receive& next, CutOff& why)
    {
        const Clock::time_point now = Clock::now();
        if (LimitReached()) {
            why = CutOff::kLimit;
            return false;
        }
        uint32_t whole = MsUntil(now, wholeEnd_);
        if (whole == 0) {
            why = CutOff::kWhole;
            return false;
        }
        if (flag_ == HDC_FLAG_NOWAIT) {
            next = {HDC_FLAG_NOWAIT, 0, false};
            return true;
        }
        uint32_t gap = MsUntil(now, lastPacket_ + std::chrono::milliseconds(gapMs_));
        if (gap == 0) {
            why = CutOff::kGap;
            return false;
        }
        const uint32_t wait = std::min(gap, whole);
        next = {HDC_FLAG_WAIT_TIMEOUT, Bounded(now, wait), false};
        next.shortened = next.wait < wait;
        restWhole_ = whole <= gap;
        return true;
    }

    // `wait` cut to the caller's limit, and to pieces a stop flag can end.
    uint32_t Bounded(Clock::time_point now, uint32_t wait) const
    {
        if (limit_ == nullptr) {
            return wait;
        }
        wait = std::min(wait, std::max<uint32_t>(MsUntil(now, limit_->deadline), 1));
        return limit_->stop != nullptr ? std::min(wait, HDC_STOP_CHECK_MS) : wait;
    }

    // Bytes of the message so far, and what they are.
    unsigned long long Bytes() const { return static_cast<unsigned long long>(passOver_ ? passedOver_ : total_); }
    const char* Part() const { return passOver_ ? " of the rest of one given up" : ""; }

    int GiveUp(CutOff why)
    {
        switch (why) {
            case CutOff::kGap:
                OXA_LOGE("message cut off after %llu bytes%s: no further packet within %u ms", Bytes(), Part(), gapMs_);
                break;
            case CutOff::kWhole:
                OXA_LOGE("message cut off after %llu bytes%s: not whole within %u ms of its first packet", Bytes(),
                         Part(), wholeMs_);
                break;
            case CutOff::kLimit:
                OXA_LOGE("message cut off after %llu bytes%s: the caller's wait ended", Bytes(), Part());
                break;
        }
        HdcGiveUpRest(session_);
        return HDC_READ_CUT_OFF;
    }

    // A receive that failed: a started message is lost, and its rest is passed over later.
    int Failed(int mapped)
    {
        if (started_) {
            OXA_LOGE("message cut off after %llu bytes%s, read result %d", Bytes(), Part(), mapped);
            if (mapped != HDC_READ_CLOSED) {
                HdcGiveUpRest(session_);
            }
        }
        return mapped;
    }

    // Takes the `count` buffers of one receive into the message; false (with the rest of the
    // message given up unless that was its last packet) when one is refused.
    bool Store(drvHdcMsg* msg, int count)
    {
        for (int i = 0; i < count; ++i) {
            if (!HdcStorePackage(msg, i, total_, sink_, last_)) {
                OXA_LOGE("Hdc store package, error");
                OXA_LOGE("Hdc receive package error");
                if (last_.last != 1) {
                    HdcGiveUpRest(session_);
                }
                return false;
            }
        }
        Arrived(count);
        return true;
    }

    // A receive brought `count` packets of the message: the gap starts again, and the first of
    // them starts the deadline of the whole.
    void Arrived(int count)
    {
        if (count <= 0) {
            return;
        }
        lastPacket_ = Clock::now();
        restPolls_ = 0;
        if (!started_) {
            started_ = true;
            wholeEnd_ = lastPacket_ + std::chrono::milliseconds(wholeMs_);
        }
    }

    // Passes over the `count` buffers of one receive that belong to a message given up.
    // The rest is waited for as a message is; once it has ended, the next message starts afresh.
    void PassOver(drvHdcMsg* msg, int count)
    {
        if (!HoldsLastPacket(msg, count, passedOver_)) {
            Arrived(count);
            return;
        }
        HdcForgetGivenUp(session_);
        OXA_LOGW("passed over the rest of a message given up, %llu bytes", Bytes());
        passOver_ = false;
        started_ = false;
    }

    int Loop(drvHdcMsg* msg)
    {
        for (;;) {
            Receive next = {0, 0, false};
            CutOff why = CutOff::kGap;
            if (started_ ? !RestReceive(next, why) : !StartReceive(next)) {
                return started_ ? GiveUp(why) : HDC_READ_TIMEOUT;
            }
            int count = 0;
            int ret = HDC_DRV(halHdcRecv, session_, msg, 0, next.flag, &count, next.wait);
            if (ret == DRV_ERROR_NO_DATA && started_) {
                if (++restPolls_ > HDC_REST_POLLS) {
                    return GiveUp(CutOff::kGap);
                }
                (void)zqSleep(HDC_REST_POLL_PAUSE_MS);
                continue;
            }
            // A wait cut to the caller's limit goes on until that limit says otherwise.
            if (ret == DRV_ERROR_WAIT_TIMEOUT && next.shortened) {
                continue;
            }
            if (ret == DRV_ERROR_WAIT_TIMEOUT && started_) {
                return GiveUp(restWhole_ ? CutOff::kWhole : CutOff::kGap);
            }
            int mapped = MapRecvResult(ret);
            if (mapped != 0) {
                return Failed(mapped);
            }
            if (passOver_) {
                PassOver(msg, count);
            } else if (!Store(msg, count)) {
                return -1;
            } else if (last_.last == 1) {
                return 0;
            }
            ret = HDC_DRV(drvHdcReuseMsg, msg);
            if (ret != DRV_ERROR_NONE) {
                OXA_LOGE("Hdc Reuse Msg, error: %d", ret);
                return -1;
            }
        }
    }

    void* session_;
    int flag_;
    const WaitLimit* limit_;
    HdcMsgSink& sink_;
    Clock::time_point begin_;
    Clock::time_point startEnd_;
    Clock::time_point lastPacket_;
    Clock::time_point wholeEnd_;
    uint32_t gapMs_ = 0;
    uint32_t wholeMs_ = 0;
    bool passOver_;
    bool started_ = false;
    bool restWhole_ = false;  // the last wait for a further packet ended with the whole message's time
    int restPolls_ = 0;
    uint64_t total_ = 0;
    uint64_t passedOver_ = 0;
    IdeLastPacket last_ = {0};
};

bool ReadArgsValid(const void* session, void* const* buf, const int* len)
{
    if (session == nullptr) {
        OXA_LOGE("session is nullptr");
        return false;
    }
    if (buf == nullptr) {
        OXA_LOGE("recv_buf is nullptr");
        return false;
    }
    if (len == nullptr) {
        OXA_LOGE("recv_len is nullptr");
        return false;
    }
    return true;
}

}  // namespace

HdcJoinedMsg::~HdcJoinedMsg()
{
    Free();
}

void HdcJoinedMsg::Free()
{
    OXA_LOGD("iovec list free");
    for (IoVec& piece : pieces_) {
        IdeXfree(piece.base);
    }
    pieces_.clear();
    total_ = 0;
}

// Copies, since `bytes` lie in the driver message that HdcSessionReadInto uses again for the next
// receive. The copy belongs to `pieces_` once it is pushed, and Free releases it.
bool HdcJoinedMsg::Take(const char* bytes, uint32_t len)
{
    void* piece = IdeXmalloc(len);
    if (piece == nullptr) {
        OXA_LOGE("Ide Xrmalloc Failed");
        return false;
    }
    int copied = memcpy_s(piece, len, bytes, len);
    if (copied != 0) {
        OXA_LOGE("memory copy failed, ret: %d", copied);
        IdeXfree(piece);
        return false;
    }
    pieces_.push_back(IoVec{piece, len});
    total_ += len;
    return true;
}

// Joins the pieces into one block that then belongs to the caller. Every path out releases the
// pieces, so a second call finds none and fails; the outputs are written only on success.
int HdcJoinedMsg::Hand(void** recvBuf, int* recvLen)
{
    if (recvBuf == nullptr) {
        OXA_LOGE("recvBuf is nullptr");
        Free();
        return -1;
    }
    if (recvLen == nullptr) {
        OXA_LOGE("recvLen is nullptr");
        Free();
        return -1;
    }
    auto* joined = static_cast<char*>(IdeXmalloc(total_));
    if (joined == nullptr) {
        Free();
        return -1;
    }
    uint64_t offset = 0;
    // Pieces of 5 and 3 bytes go to offsets 0 and 5, with 8 and then 3 bytes of room left.
    for (const IoVec& piece : pieces_) {
        (void)memcpy_s(joined + offset, total_ - offset, piece.base, piece.len);
        offset += piece.len;
    }
    *recvBuf = joined;
    *recvLen = static_cast<int>(total_);
    Free();
    return 0;
}

int HdcSessionReadInto(void* session, int flag, uint32_t timeout, HdcMsgSink& sink, const WaitLimit* limit)
{
    drvHdcMsg* msg = nullptr;
    int ret = HDC_DRV(drvHdcAllocMsg, session, &msg, 1);
    if (ret != DRV_ERROR_NONE || msg == nullptr) {
        OXA_LOGE("Hdc Alloc Msg, error %d", ret);
        return -1;
    }
    MsgRead read(session, flag, timeout, limit, sink);
    return read.Run(msg);
}

int HdcSessionRead(void* session, void** buf, int* len, int flag, uint32_t timeout)
{
    if (!ReadArgsValid(session, buf, len)) {
        return -1;
    }
    HdcJoinedMsg joined;
    int ret = HdcSessionReadInto(session, flag, timeout, joined, nullptr);
    return ret == 0 ? joined.Hand(buf, len) : ret;
}

int HdcRead(void* session, void** buf, int* len)
{
    return HdcSessionRead(session, buf, len, HDC_FLAG_WAIT, 0);
}

int HdcReadNb(void* session, void** buf, int* len)
{
    return HdcSessionRead(session, buf, len, HDC_FLAG_NOWAIT, 0);
}

// The timeout counts per receive: with 3000, a message that needs three receives may take up to
// about 9 seconds.
int HdcReadTimeout(void* session, uint32_t timeout, void** buf, int* len)
{
    return HdcSessionRead(session, buf, len, HDC_FLAG_WAIT_TIMEOUT, timeout);
}

}  // namespace Oxa
