// Files and directories.
#include "zqos/zqos.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int RemoveEntry(int parentFd, const char* name);

// Empties the directory open as `dirFd` (consumed), entry by entry, relative to the directory
// itself so that no path is looked up through a symbolic link.
int RemoveContents(int dirFd)
{
    DIR* dir = fdopendir(dirFd);
    if (dir == nullptr) {
        close(dirFd);
        return -1;
    }
    int rc = 0;
    while (struct dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        if (RemoveEntry(dirfd(dir), entry->d_name) != 0) {
            rc = -1;
        }
    }
    int saved = errno;
    closedir(dir);
    errno = saved;
    return rc;
}

int RemoveEntry(int parentFd, const char* name)
{
    struct stat st;
    if (fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return -1;
    }
    if (!S_ISDIR(st.st_mode)) {
        return unlinkat(parentFd, name, 0);
    }
    int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    if (RemoveContents(fd) != 0) {
        return -1;
    }
    return unlinkat(parentFd, name, AT_REMOVEDIR);
}

}  // namespace

extern "C" {

int32_t zqRmdir(const char* pathName)
{
    if (pathName == nullptr) {
        return ZQ_INVALID_PARAM;
    }
    struct stat st;
    if (lstat(pathName, &st) != 0) {
        return ZQ_ERROR;
    }
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return ZQ_ERROR;
    }
    return RemoveEntry(AT_FDCWD, pathName) == 0 ? ZQ_SUCCESS : ZQ_ERROR;
}

int32_t zqRealPath(const char* path, char* realPath, int32_t realPathLen)
{
    if (path == nullptr || realPath == nullptr || realPathLen < PATH_MAX) {
        return ZQ_INVALID_PARAM;
    }
    return realpath(path, realPath) != nullptr ? ZQ_SUCCESS : ZQ_ERROR;
}

int32_t zqAccess2(const char* pathName, int32_t mode)
{
    if (pathName == nullptr) {
        return ZQ_INVALID_PARAM;
    }
    return access(pathName, mode) == 0 ? ZQ_SUCCESS : ZQ_ERROR;
}

int32_t zqOpen2(const char* pathName, int32_t flags, mode_t mode)
{
    if (pathName == nullptr) {
        return ZQ_INVALID_PARAM;
    }
    int fd = open(pathName, flags, mode);
    return fd >= 0 ? fd : ZQ_ERROR;
}

}
