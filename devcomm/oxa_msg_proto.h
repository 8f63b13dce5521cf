#ifndef DEVCOMM_OXA_MSG_PROTO_H
#define DEVCOMM_OXA_MSG_PROTO_H

// Messages on a session: building them, sending data and control messages, receiving one message
// as text, and moving whole files in slices. Writes and reads go through the communication-option
// registry, which hands each message to the channel as one unit.

#include <memory>
#include <string>

#include "oxa_msg_proto_header.h"
#include "oxacore_api.h"

namespace Oxa {

struct OXA_EXPORT MsgProtoFree {
    void operator()(MsgProto* msg) const;
};
// One zeroed allocation of header and payload.
using MsgProtoPtr = std::unique_ptr<MsgProto, MsgProtoFree>;

class OXA_EXPORT OxaMsgProto {
public:
    // NULL for a type other than data or control, for a length that cannot be framed, and when
    // memory or the copy fails. With `data` NULL the payload stays zero.
    static MsgProtoPtr CreateMsgByType(MsgType type, const void* data, uint32_t len);
    static MsgProtoPtr CreateDataMsg(const void* data, uint32_t len);
    static MsgProtoPtr CreateMsgPacket(cmd_class cmd, uint16_t devId, const void* data, uint32_t len);
    // Makes `msg` a control message with `status`; reqType, devId and offset stay.
    static int CreateCtrlMsg(MsgProto& msg, MsgStatus status);

    static int SendMsgData(const CommHandle& handle, cmd_class cmd, MsgStatus status, const void* data,
                           uint32_t len);
    // One message's payload; the read waits as the handle's timeout says.
    static int GetStringMsgData(const CommHandle& handle, std::string& out);

    static int SendResponse(const CommHandle& handle, uint16_t reqType, uint16_t devId, MsgStatus status);
    // The peer's answer to a transfer, waited for as long as the option's poll (about 10 s).
    static int RecvResponse(const CommHandle& handle);

    // A small file in one message of at most MAX_PROTO_FILE_BUFFER_SIZE bytes.
    static int SendEventFile(const CommHandle& handle, cmd_class cmd, uint16_t devId, int fd);
    // A file of any size below 4 GiB in slices of at most MAX_PROTO_FILE_BUFFER_SIZE bytes.
    static int SendFile(const CommHandle& handle, cmd_class cmd, uint16_t devId, int fd);
    // Writes a transfer into `fd` at its current position; success only when every byte arrived.
    static int RecvFile(const CommHandle& handle, int fd);
    // The receiving side of a named transfer: the name message, then the file, written as `dir`/name.
    // The name comes from the peer, so it must be one plain file name: no separators, not "." or
    // "..", nothing that leads outside `dir`, not a link, not a name of the kind a file being
    // received goes by (PROTO_PATH_ERROR). The file is received where no name reaches it and given
    // its name only once whole, replacing a regular file of that name in one step, so a failed
    // transfer leaves no file of its own and a file of that name as it was. The peer is answered
    // only then: accepted once the file is in place, refused when it could not be put there (a
    // directory of that name, for one), and the result is that failure.
    static int RecvNamedFile(const CommHandle& handle, const std::string& dir, std::string& name);
};

}  // namespace Oxa

#endif
