// The file a named transfer is received into, and how it is given its name once whole.

#include "oxa_recv_landing.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "oxa_log.h"
#include "oxa_msg_proto_header.h"
#include "oxa_msg_proto_io.h"
#include "zqos/zqos.h"

namespace Oxa {

namespace {

constexpr char RECV_TEMP_PREFIX[] = ".recv.";
constexpr size_t RECV_TEMP_PREFIX_LEN = sizeof(RECV_TEMP_PREFIX) - 1;

// Names tried before giving up on finding one no one holds.
constexpr int MAX_TEMP_NAME_TRIES = 100;

std::atomic<unsigned> g_tempSerial{0};

// Finds a temporary name under `dir` that no one holds and has `claim` make the file under it
// (-1 with EEXIST when the name is taken); `claim`'s result, with `path` empty on failure.
template <typename Claim>
int ClaimTempName(const std::string& dir, std::string& path, Claim claim)
{
    for (int i = 0; i < MAX_TEMP_NAME_TRIES; ++i) {
        // Relaxed: the number only has to differ between calls, it orders nothing.
        unsigned n = g_tempSerial.fetch_add(1, std::memory_order_relaxed);
        path = dir + "/" + RECV_TEMP_PREFIX + std::to_string(zqGetPid()) + "." + std::to_string(n);
        int ret = claim(path);
        if (ret >= 0) {
            return ret;
        }
        if (zqGetErrorCode() != EEXIST) {
            break;
        }
    }
    path.clear();
    return -1;
}

int OpenTempName(const std::string& path)
{
    return zqOpen2(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// Gives the unnamed file open as `fd` the name `path`; fails with EEXIST when the name is taken.
int LinkUnnamed(int fd, const std::string& path)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return 0;
    }
    if (errno != ENOENT) {
        return -1;
    }
    // No /proc: the descriptor itself, which only a privileged process may link.
    return linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH);
}

}  // namespace

bool IsRecvTempName(const std::string& name)
{
    // Whatever the case: a file system that ignores it would reach the same file.
    return name.size() >= RECV_TEMP_PREFIX_LEN && strncasecmp(name.c_str(), RECV_TEMP_PREFIX, RECV_TEMP_PREFIX_LEN) == 0;
}

RecvLanding::RecvLanding(const std::string& dir) : dir_(dir)
{
    fd_ = zqOpen2(dir_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    const int err = zqGetErrorCode();
    // A file system without unnamed files, or a kernel that predates them.
    if (fd_ < 0 && (err == EOPNOTSUPP || err == EISDIR)) {
        OXA_LOGI("no unnamed file in %s, receiving under a temporary name", dir_.c_str());
        fd_ = ClaimTempName(dir_, tempPath_, OpenTempName);
    }
}

RecvLanding::~RecvLanding()
{
    if (fd_ >= 0) {
        (void)zqClose(fd_);
    }
    if (!tempPath_.empty()) {
        (void)unlink(tempPath_.c_str());
    }
}

int RecvLanding::Land(const std::string& path)
{
    // The close reports what could not be written; it must pass before anything changes under
    // `path`, so an unnamed file stays reachable through a copy of its descriptor.
    int linkFd = tempPath_.empty() ? fcntl(fd_, F_DUPFD_CLOEXEC, 0) : -1;
    if (tempPath_.empty() && linkFd < 0) {
        OsErrorText err;
        OXA_LOGE("keep receive file open failed, info : %s", err.text);
        return PROTO_PATH_ERROR;
    }
    int closed = zqClose(fd_);
    fd_ = linkFd;
    if (closed != 0) {
        OsErrorText err;
        OXA_LOGE("close receive file failed, info : %s", err.text);
        return PROTO_FILE_WRITE_ERROR;
    }
    struct stat st = {};
    if (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        OXA_LOGE("receive file %s is not a regular file, refused", path.c_str());
        return PROTO_PATH_ERROR;
    }
    if (tempPath_.empty()) {
        if (LinkUnnamed(fd_, path) == 0) {
            return PROTO_OK;
        }
        // A file already there is replaced in one step by renaming over it, which takes a name.
        if (zqGetErrorCode() != EEXIST ||
            ClaimTempName(dir_, tempPath_, [this](const std::string& temp) { return LinkUnnamed(fd_, temp); }) != 0) {
            OsErrorText err;
            OXA_LOGE("link receive file to %s failed, info : %s", path.c_str(), err.text);
            return PROTO_PATH_ERROR;
        }
    }
    if (rename(tempPath_.c_str(), path.c_str()) != 0) {
        OsErrorText err;
        OXA_LOGE("rename receive file to %s failed, info : %s", path.c_str(), err.text);
        return PROTO_PATH_ERROR;
    }
    tempPath_.clear();
    return PROTO_OK;
}

}  // namespace Oxa
