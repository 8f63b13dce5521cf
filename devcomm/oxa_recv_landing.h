#ifndef DEVCOMM_OXA_RECV_LANDING_H
#define DEVCOMM_OXA_RECV_LANDING_H

// The file a named transfer is received into before it has its name. Where the file system makes
// unnamed files it has none at all, so a process that dies mid-transfer leaves nothing behind and
// no other transfer can reach it; elsewhere it goes by a temporary name that no peer may give.

#include <string>

namespace Oxa {

// True for a name of the kind a file being received goes by; no peer's file may be named so.
bool IsRecvTempName(const std::string& name);

class RecvLanding {
public:
    // Makes the file in `dir`, open for writing.
    explicit RecvLanding(const std::string& dir);
    // A file never landed is removed.
    ~RecvLanding();
    RecvLanding(const RecvLanding&) = delete;
    RecvLanding& operator=(const RecvLanding&) = delete;

    // -1 when no file could be made; the OS error is then the thread's last.
    int Fd() const { return fd_; }
    // Closes the file and gives it the name `path`: a regular file of that name is replaced in one
    // step, anything else there is left as it is and refused. PROTO_OK, PROTO_FILE_WRITE_ERROR when
    // the close reports a failed write, PROTO_PATH_ERROR when the name could not be given.
    int Land(const std::string& path);

private:
    std::string dir_;
    int fd_ = -1;
    // The file's temporary name, empty while it has none.
    std::string tempPath_;
};

}  // namespace Oxa

#endif
