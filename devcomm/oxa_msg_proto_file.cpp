// File transfers: the sending side in one message or in slices, and the receiving side.

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "cbnd/cbnd.h"
#include "oxa_log.h"
#include "oxa_msg_proto.h"
#include "oxa_msg_proto_io.h"
#include "oxa_recv_landing.h"
#include "zqos/zqos.h"

namespace Oxa {

namespace {

// Reads up to `len` bytes, retrying an interrupted read.
int32_t ReadSome(int fd, uint8_t* buf, uint32_t len)
{
    int32_t got;
    do {
        got = zqRead(fd, buf, len);
    } while (got < 0 && zqGetErrorCode() == EINTR);
    return got;
}

// Stops on a write that makes no progress.
bool WriteAll(int fd, const uint8_t* buf, uint32_t len)
{
    while (len > 0) {
        int32_t put = zqWrite(fd, buf, len);
        if (put < 0 && zqGetErrorCode() == EINTR) {
            continue;
        }
        if (put <= 0 || static_cast<uint32_t>(put) > len) {
            return false;
        }
        buf += put;
        len -= static_cast<uint32_t>(put);
    }
    return true;
}

// Longest file name most file systems take.
constexpr size_t MAX_PEER_FILE_NAME_LEN = 255;

bool IsPlainFileName(const std::string& name)
{
    return !name.empty() && name.size() <= MAX_PEER_FILE_NAME_LEN && name != "." && name != ".." &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

bool IsLink(const std::string& path)
{
    struct stat st = {};
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The one buffer every slice of a file goes out in: the header, and the slice read straight in
// behind it where the channel sends it from.
class FileSliceMsg {
public:
    FileSliceMsg(cmd_class cmd, uint16_t devId) : out_(MSG_HEADER_LEN + MAX_PROTO_FILE_BUFFER_SIZE)
    {
        StampMsgHeader(header);
        header.msgType = MSG_TYPE_DATA;
        header.reqType = static_cast<uint16_t>(cmd);
        header.devId = devId;
        header.status = MSG_STATUS_FILE_DATA;
    }

    bool Valid() const { return out_.Valid(); }
    uint8_t* Payload() { return reinterpret_cast<uint8_t*>(out_.Msg()) + MSG_HEADER_LEN; }
    // Header and sliceLen payload bytes, blocking; the registry's result.
    int Write(const CommHandle& handle)
    {
        (void)memcpy_s(out_.Msg(), MSG_HEADER_LEN, &header, sizeof(header));
        return WriteInPlace(handle, out_, header.sliceLen + MSG_HEADER_LEN);
    }

    MsgProto header{};

private:
    HdcOutMsg out_;
};

// PROTO_OK when `fd` may be read and the slice buffer was made, or the failure code.
int CheckFileSliceMsg(int fd, const FileSliceMsg& msg)
{
    if (fd < 0) {
        OXA_LOGE("create message failed");
        return PROTO_BAD_INPUT;
    }
    if (!msg.Valid()) {
        OXA_LOGE("create message failed");
        return PROTO_NOT_BUILT;
    }
    return PROTO_OK;
}

}  // namespace

int OxaMsgProto::SendEventFile(const CommHandle& handle, cmd_class cmd, uint16_t devId, int fd)
{
    FileSliceMsg msg(cmd, devId);
    int ret = CheckFileSliceMsg(fd, msg);
    if (ret != PROTO_OK) {
        return ret;
    }
    if (zqLseek(fd, 0, SEEK_SET) < 0) {
        OXA_LOGE("lseek set failed");
        return PROTO_MALFORMED;
    }
    int32_t got = ReadSome(fd, msg.Payload(), MAX_PROTO_FILE_BUFFER_SIZE);
    if (got < 0 && zqGetErrorCode() == EIO) {
        OXA_LOGW("An EIO error occurred when reading files from the event_sched directory");
        got = 0;
    } else if (got < 0) {
        OsErrorText err;
        OXA_LOGE("Failed to read file in the event_sched directory: info [%s]", err.text);
        return PROTO_MALFORMED;
    }
    if (got > static_cast<int32_t>(MAX_DEV_FILE_SIZE)) {
        OXA_LOGW("read file success, but the size has exceeded the maximum size of the dev file.");
    }
    msg.header.sliceLen = static_cast<uint32_t>(got);
    msg.header.totalLen = msg.header.sliceLen;
    ret = msg.Write(handle);
    if (ret != 0) {
        OXA_LOGE("hand shake failed ret %d, please check server is alive", ret);
        return PROTO_CHANNEL_ERROR;
    }
    // The answer only tells the peer is done; the file went out either way.
    (void)RecvResponse(handle);
    return PROTO_OK;
}

int OxaMsgProto::SendFile(const CommHandle& handle, cmd_class cmd, uint16_t devId, int fd)
{
    FileSliceMsg msg(cmd, devId);
    int ret = CheckFileSliceMsg(fd, msg);
    if (ret != PROTO_OK) {
        return ret;
    }
    int64_t size = zqLseek(fd, 0, SEEK_END);
    if (size < 0) {
        OXA_LOGE("lseek end failed");
        return PROTO_MALFORMED;
    }
    if (zqLseek(fd, 0, SEEK_SET) < 0) {
        OXA_LOGE("lseek set failed");
        return PROTO_MALFORMED;
    }
    // totalLen is 32 bits: a larger file cannot be described, so nothing of it is sent.
    if (static_cast<uint64_t>(size) > UINT32_MAX) {
        OXA_LOGE("file size %lld exceeds what one transfer can describe", static_cast<long long>(size));
        return PROTO_BAD_INPUT;
    }
    msg.header.totalLen = static_cast<uint32_t>(size);
    if (size == 0) {
        msg.header.sliceLen = 0;
        ret = msg.Write(handle);
        if (ret != 0) {
            OXA_LOGE("send empty file failed ret %d, please check server is alive", ret);
            return PROTO_CHANNEL_ERROR;
        }
    }
    uint64_t remaining = static_cast<uint64_t>(size);
    while (remaining > 0) {
        uint32_t want = remaining < MAX_PROTO_FILE_BUFFER_SIZE ? static_cast<uint32_t>(remaining)
                                                               : MAX_PROTO_FILE_BUFFER_SIZE;
        int32_t got = ReadSome(fd, msg.Payload(), want);
        if (got < 0) {
            OsErrorText err;
            OXA_LOGE("read file failed : info [%s]", err.text);
            return PROTO_MALFORMED;
        }
        if (got == 0) {
            OXA_LOGE("read file failed : file shorter than its %lld bytes", static_cast<long long>(size));
            return PROTO_MALFORMED;
        }
        msg.header.sliceLen = static_cast<uint32_t>(got);
        ret = msg.Write(handle);
        if (ret != 0) {
            OXA_LOGE("hand shake failed ret %d, please check server is alive", ret);
            return PROTO_CHANNEL_ERROR;
        }
        msg.header.offset += msg.header.sliceLen;
        remaining -= static_cast<uint64_t>(got);
    }
    (void)RecvResponse(handle);
    return PROTO_OK;
}

namespace {

// How a transfer ended: whether its last slice arrived, and that slice's request and device.
struct TransferEnd {
    bool complete = false;
    uint16_t reqType = 0;
    uint16_t devId = 0;
};

// Writes a transfer's slices into `fd` until its last slice or a stop; answers nothing.
int RecvSlices(const CommHandle& handle, int fd, TransferEnd& end)
{
    if (fd < 0) {
        OXA_LOGE("create message failed");
        return PROTO_BAD_INPUT;
    }
    FileRecvProgress progress;
    for (;;) {
        // Each slice must arrive within the option's poll, and is kept only up to a slice's length.
        BoundedMsg received(MsgFit::AtLeast, MAX_PROTO_FILE_BUFFER_SIZE);
        int ret = RecvMsg(handle, COMM_OPT_NOBLOCK, nullptr, received);
        if (ret == PROTO_MALFORMED) {
            return PROTO_MALFORMED;
        }
        if (ret != PROTO_OK) {
            OXA_LOGE("hand shake failed ret %d, read failed or timeout", InterfaceCode(ret));
            return PROTO_CHANNEL_ERROR;
        }
        const MsgProto* slice = &received.Header();
        if (slice->msgType == MSG_TYPE_CTRL) {
            OXA_LOGW("receive ctrl msg from device, stop receiving this file");
            // A stop after part of the file arrived leaves it incomplete: that is no success.
            if (progress.received > 0) {
                OXA_LOGE("file stopped after %llu of %u bytes", static_cast<unsigned long long>(progress.received),
                         progress.totalLen);
                return PROTO_MALFORMED;
            }
            return PROTO_OK;
        }
        bool complete = false;
        if (AcceptFileSlice(progress, *slice, complete) != PROTO_OK) {
            return PROTO_MALFORMED;
        }
        if (!WriteAll(fd, reinterpret_cast<const uint8_t*>(received.Payload().data()), slice->sliceLen)) {
            OsErrorText err;
            OXA_LOGE("write file failed : info [%s]", err.text);
            return PROTO_MALFORMED;
        }
        if (complete) {
            end = TransferEnd{true, slice->reqType, slice->devId};
            return PROTO_OK;
        }
    }
}

// Tells the peer how its whole transfer was taken.
int AnswerTransfer(const CommHandle& handle, const TransferEnd& end, MsgStatus status)
{
    if (OxaMsgProto::SendResponse(handle, end.reqType, end.devId, status) != PROTO_OK) {
        OXA_LOGW("send response exception");
        return PROTO_CHANNEL_ERROR;
    }
    return PROTO_OK;
}

}  // namespace

int OxaMsgProto::RecvFile(const CommHandle& handle, int fd)
{
    TransferEnd end;
    int ret = RecvSlices(handle, fd, end);
    return ret == PROTO_OK && end.complete ? AnswerTransfer(handle, end, MSG_STATUS_DATA) : ret;
}

int OxaMsgProto::RecvNamedFile(const CommHandle& handle, const std::string& dir, std::string& name)
{
    // The name is kept only up to the longest a plain name may be; a longer one is refused below.
    BoundedMsg named(MsgFit::Exact, MAX_PEER_FILE_NAME_LEN + 1);
    int ret = RecvMsg(handle, ReadFlagOf(handle), nullptr, named);
    if (ret != PROTO_OK && !named.Overlong()) {
        return InterfaceCode(ret);
    }
    std::string sent = ret == PROTO_OK ? named.Payload() : std::string();
    // The sender counts the name's terminating zero byte in.
    if (!sent.empty() && sent.back() == '\0') {
        sent.pop_back();
    }
    if (dir.empty() || !IsPlainFileName(sent)) {
        OXA_LOGE("file name from peer refused, it must be a plain name inside the receiving directory");
        return PROTO_PATH_ERROR;
    }
    if (IsRecvTempName(sent)) {
        OXA_LOGE("file name from peer refused, names beginning with .recv. are kept for files being received");
        return PROTO_PATH_ERROR;
    }
    const std::string path = dir + "/" + sent;
    if (IsLink(path)) {
        OXA_LOGE("receive file %s is a link, refused", sent.c_str());
        return PROTO_PATH_ERROR;
    }
    // A file of that name stays as it is until the whole transfer arrived, and the peer hears that
    // it arrived only once it is in place.
    RecvLanding landing(dir);
    if (landing.Fd() < 0) {
        OsErrorText err;
        OXA_LOGE("open receive file failed, info : %s", err.text);
        return PROTO_PATH_ERROR;
    }
    name = sent;
    TransferEnd end;
    ret = RecvSlices(handle, landing.Fd(), end);
    if (ret == PROTO_OK) {
        ret = landing.Land(path);
    }
    if (!end.complete) {
        return ret;
    }
    int answered = AnswerTransfer(handle, end, ret == PROTO_OK ? MSG_STATUS_DATA : MSG_STATUS_REFUSED);
    return ret == PROTO_OK ? answered : ret;
}

}  // namespace Oxa
