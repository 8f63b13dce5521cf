/*
 * Writes buffers to files, creates directories and checks path strings, keeping no state between
 * calls. A write opens the file, seeks, then loops until the whole buffer is out; a name the
 * system finds too long is swapped for a hash in the same directory, and a row in a mapping file
 * links the two. Directory creation climbs to an existing ancestor and makes the levels on the way
 * back. Writing and directory creation return PROTO codes, while the two path resolvers return 0
 * or -1.
 */
#include "file_utils.h"

#include "oxa_log.h"
#include "oxa_msg_proto_header.h"
#include "zqos/zqos.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace Oxa {
namespace {

constexpr uint32_t MAX_ERRSTR_LEN = 128;
// Bounds both the length check in CheckNonCrossPath and the buffer FilePathIsReal resolves into.
constexpr size_t MAX_PATH_LEN = 4096;
constexpr int32_t FILE_MODE = 0600;
constexpr const char* ALLOWED_PATH_MARKS = "-=[];\\,./!@#$%^&*()_+{}:?";

// Reads the current error code, so call it before another system call can replace that code.
std::string ErrorText()
{
    char buf[MAX_ERRSTR_LEN] = {};
    return zqGetErrorStr(zqGetErrorCode(), buf, sizeof(buf));
}

// Existing content is kept, as nothing truncates: 3 bytes written at offset 0 of a 10-byte file
// leave the last 7 as they were. A new file is open to its owner only.
int OpenForWrite(const std::string& name, bool append)
{
    return zqOpen2(name.c_str(), O_RDWR | O_CREAT | (append ? O_APPEND : 0), FILE_MODE);
}

// AddMappingFileItem reports Overrun and Failed with different codes; WriteFile folds them into
// one.
enum class WriteOutcome { Done, Failed, Overrun };

// Writes all of `data`. A write that fails or makes no progress ends it (a stuck write would loop
// for ever); so does one that reports more bytes than it was given.
WriteOutcome WriteAll(int fd, const char* data, uint32_t len, uint32_t* written)
{
    *written = 0;
    while (*written < len) {
        uint32_t left = len - *written;
        int32_t ret = zqWrite(fd, data + *written, left);
        if (ret <= 0) {
            return WriteOutcome::Failed;
        }
        // Without this test a reply of 12 for 10 bytes left would push the count past `len`, end
        // the loop and pass as Done.
        if (static_cast<uint32_t>(ret) > left) {
            return WriteOutcome::Overrun;
        }
        *written += static_cast<uint32_t>(ret);
    }
    return WriteOutcome::Done;
}

// Fallback for a name that is too long. The hash is taken over the full path, so equal names in
// different directories normally get different hashes. A path without a separator has no directory
// part and is refused.
int OpenHashed(const std::string& fileName)
{
    std::string dir = FileUtils::GetFileDir(fileName);
    if (dir.empty()) {
        OXA_LOGE("file path error");
        return ZQ_ERROR;
    }
    std::string hash = std::to_string(static_cast<unsigned long long>(std::hash<std::string>{}(fileName)));
    // A failed mapping row is only logged: the data is still written under the hashed name.
    if (FileUtils::AddMappingFileItem(fileName, hash) != PROTO_OK) {
        OXA_LOGE("add mapping item [ %s ] failed", hash.c_str());
    }
    std::string hashed = dir + OS_SPLIT_STR + hash;
    OXA_LOGW("file name [ %s ] too long rename as [ %s ] and the mapping record in mapping.csv", fileName.c_str(),
             hashed.c_str());
    int fd = OpenForWrite(hashed, false);
    if (fd < 0) {
        OXA_LOGE("file path error");
    }
    return fd;
}

bool IsAllowedPathChar(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return true;
    }
    // strchr also finds the terminating zero of the list, so a zero byte inside the path has to be
    // excluded first. A space is not in the list and is refused.
    return c != '\0' && std::strchr(ALLOWED_PATH_MARKS, c) != nullptr;
}

}  // namespace

// An offset of -1 appends at the end; other values count from the start of the file. With `len` 0
// the file is still created, and the call succeeds without writing.
int FileUtils::WriteFile(const std::string& fileName, const void* data, uint32_t len, int64_t offset)
{
    if (fileName.empty()) {
        OXA_LOGE("fileName is nullptr");
        return PROTO_BAD_INPUT;
    }
    if (data == nullptr) {
        OXA_LOGE("data is nullptr");
        return PROTO_BAD_INPUT;
    }
    int fd = OpenForWrite(fileName, false);
    if (fd < 0) {
        // Only a name that is too long earns a second try; other open errors end the call here.
        if (zqGetErrorCode() != ENAMETOOLONG) {
            OXA_LOGE("Open file %s failed , exception %s", fileName.c_str(), ErrorText().c_str());
            return PROTO_PATH_ERROR;
        }
        fd = OpenHashed(fileName);
        if (fd < 0) {
            return PROTO_PATH_ERROR;
        }
    }
    int64_t position = zqLseek(fd, offset == -1 ? 0 : offset, offset == -1 ? SEEK_END : SEEK_SET);
    if (position < 0) {
        OXA_LOGE("invalid param, fd %d, offset %ld", fd, static_cast<long>(offset));
        (void)zqClose(fd);
        return PROTO_MALFORMED;
    }
    uint32_t written = 0;
    if (WriteAll(fd, static_cast<const char*>(data), len, &written) != WriteOutcome::Done) {
        OXA_LOGE("Write failed, info : %s, writeLen: len: %u/%u", ErrorText().c_str(), written, len);
        (void)zqClose(fd);
        return PROTO_FILE_WRITE_ERROR;
    }
    (void)zqClose(fd);
    return PROTO_OK;
}

// Appends one "hash,name" row, where the name is the last path component only. Existing rows are
// not looked at, so saving to the same long name again adds another row.
int FileUtils::AddMappingFileItem(const std::string& filePath, const std::string& hashValue)
{
    if (filePath.empty()) {
        OXA_LOGE("filePath is nullptr");
        return PROTO_BAD_INPUT;
    }
    if (hashValue.empty()) {
        OXA_LOGE("hashValue is null");
        return PROTO_BAD_INPUT;
    }
    std::string dir = GetFileDir(filePath);
    if (dir.empty()) {
        OXA_LOGE("file path error");
        return PROTO_PATH_ERROR;
    }
    int fd = OpenForWrite(dir + OS_SPLIT_STR + MAPPING_FILE_NAME, true);
    if (fd < 0) {
        OXA_LOGE("the path of mapping.csv error");
        return PROTO_PATH_ERROR;
    }
    if (zqLseek(fd, 0, SEEK_END) < 0) {
        OXA_LOGE("fd %d, set the current pos at the end of mapping.csv failed", fd);
        (void)zqClose(fd);
        return PROTO_MALFORMED;
    }
    std::string name;
    // Fails for a path ending in a separator, which has no file name; the descriptor is already
    // open by now and must be closed on this way out too.
    if (GetFileName(filePath, name) != PROTO_OK) {
        OXA_LOGE("invalid filepath [ %s ]", filePath.c_str());
        (void)zqClose(fd);
        return PROTO_PATH_ERROR;
    }
    std::string line = hashValue + "," + name + "\n";
    uint32_t len = static_cast<uint32_t>(line.size());
    uint32_t written = 0;
    WriteOutcome outcome = WriteAll(fd, line.data(), len, &written);
    if (outcome == WriteOutcome::Overrun) {
        OXA_LOGE("Write failed, info : %s, writeLen larger than residLen", ErrorText().c_str());
        (void)zqClose(fd);
        return PROTO_MALFORMED;
    }
    if (outcome == WriteOutcome::Failed) {
        OXA_LOGE("Write failed, info : %s, writeLen: len: %u/%u", ErrorText().c_str(), written, len);
        (void)zqClose(fd);
        return PROTO_FILE_WRITE_ERROR;
    }
    (void)zqClose(fd);
    return PROTO_OK;
}

// Tests existence alone, not whether the path is a file or a directory.
bool FileUtils::IsFileExist(const std::string& path)
{
    return !path.empty() && zqAccess2(path.c_str(), F_OK) == ZQ_SUCCESS;
}

// Recursive: for "/a/b" it first ensures "/a", whose own parent "/" exists and ends the climb. A
// relative path needs its first component to exist already, since a bare name such as "logs" has
// no parent to climb to.
int FileUtils::CreateDir(const std::string& path)
{
    if (path.empty()) {
        OXA_LOGE("create dir input empty");
        return PROTO_PATH_ERROR;
    }
    if (IsFileExist(path)) {
        return PROTO_OK;
    }
    std::string parent = GetFileDir(path);
    if (parent.empty()) {
        OXA_LOGE("Get file dir failed, ret: %d", PROTO_MALFORMED);
        return PROTO_MALFORMED;
    }
    // The root is its own parent: stop there instead of asking for it again and again.
    if (parent != path) {
        int ret = CreateDir(parent);
        if (ret != PROTO_OK) {
            OXA_LOGE("Create dir failed, ret: %d", ret);
            return ret;
        }
    }
    // Making the parent may already have made this path: for "/a/b/" the parent is "/a/b", the
    // same directory.
    if (IsFileExist(path)) {
        return PROTO_OK;
    }
    // EEXIST counts as success because another thread or process may create the directory after
    // the check above.
    if (zqMkdir(path.c_str(), DEFAULT_PATH_MODE) != ZQ_SUCCESS && zqGetErrorCode() != EEXIST) {
        OXA_LOGE("mkdir %s failed, errorstr: %s", path.c_str(), ErrorText().c_str());
        return PROTO_DIR_ERROR;
    }
    return PROTO_OK;
}

// Gives "/a" for "/a/b", "/" for "/a", and an empty string when there is no separator, which
// callers treat as an error.
std::string FileUtils::GetFileDir(const std::string& path)
{
    std::string::size_type at = path.rfind(OS_SPLIT_CHAR);
    if (at == std::string::npos) {
        return "";
    }
    return at == 0 ? OS_SPLIT_STR : path.substr(0, at);
}

int FileUtils::GetFileName(const std::string& path, std::string& name)
{
    std::string::size_type at = path.rfind(OS_SPLIT_CHAR);
    if (at == std::string::npos) {
        name = path;
        return PROTO_OK;
    }
    name = path.substr(at + 1);
    return name.empty() ? PROTO_PATH_ERROR : PROTO_OK;
}

// Free space that can't be read counts as full. The reserve and `size` are each compared with the
// whole free space, not added together, and a size equal to the free space is already too much.
bool FileUtils::IsDiskFull(const std::string& path, uint64_t size)
{
    if (path.empty()) {
        OXA_LOGE("path is empty");
        return false;
    }
    zqDiskSize disk = {0, 0, 0};
    if (zqGetDiskFreeSpace(path.c_str(), &disk) != ZQ_SUCCESS) {
        OXA_LOGE("get disk free space fail");
        return true;
    }
    if (disk.freeSize <= DISK_RESERVED_SPACE) {
        OXA_LOGE("the %s more than disk reserved space(1Mb)", path.c_str());
        return true;
    }
    if (size >= disk.freeSize) {
        OXA_LOGE("the %s is full", path.c_str());
        return true;
    }
    return false;
}

// Purely textual, with no file access. It also refuses harmless names that begin with two dots,
// such as "a/..b", and the form with a backslash before each dot.
bool FileUtils::CheckNonCrossPath(const std::string& path)
{
    if (path.empty() || path.size() > MAX_PATH_LEN) {
        return false;
    }
    return path.compare(0, 2, "..") != 0 && path.find("/..") == std::string::npos &&
           path.find("/\\.\\.") == std::string::npos;
}

int FileUtils::FilePathIsReal(const std::string& path, std::string& realPath)
{
    if (path.empty()) {
        return -1;
    }
    char resolved[MAX_PATH_LEN + 1] = {};
    if (zqRealPath(path.c_str(), resolved, sizeof(resolved)) != ZQ_SUCCESS) {
        return -1;
    }
    realPath = resolved;
    return 0;
}

// Only the directory part must resolve, so the file itself may be yet to be created. `out`
// receives the path as given, not the resolved one, and a bare name passes unchecked.
int FileUtils::FileNameIsReal(const std::string& path, std::string& out)
{
    if (path.empty()) {
        return -1;
    }
    std::string::size_type at = path.rfind(OS_SPLIT_CHAR);
    if (at != std::string::npos) {
        std::string resolved;
        // The separator is kept so that "/x" resolves "/" and not an empty path, which would be
        // refused.
        if (FilePathIsReal(path.substr(0, at + 1), resolved) != 0) {
            OXA_LOGE("path %s is not exist", path.c_str());
            return -1;
        }
    }
    out = path;
    return 0;
}

bool FileUtils::IsValidDirChar(const std::string& path)
{
    if (path.empty()) {
        OXA_LOGE("invalid parameter");
        return false;
    }
    for (size_t i = 0; i < path.size(); ++i) {
        // As unsigned: bytes above 127 must not be sign-extended into a negative character.
        auto c = static_cast<unsigned char>(path[i]);
        if (!IsAllowedPathChar(c)) {
            OXA_LOGW("invalid path [%s] in char : [%c] at location %zu", path.c_str(), c, i);
            return false;
        }
    }
    return true;
}

// Changes `str` in place and also returns a copy of the result.
std::string FileUtils::ReplaceAll(std::string& str, const std::string& from, const std::string& to)
{
    // An empty pattern matches at every position, so the loop below would not end.
    if (from.empty()) {
        return str;
    }
    // The search resumes behind the inserted text, so a replacement that contains the pattern is
    // not replaced again: "a" to "aa" turns "aba" into "aabaa" and stops.
    for (std::string::size_type at = str.find(from); at != std::string::npos; at = str.find(from, at + to.size())) {
        str.replace(at, from.size(), to);
    }
    return str;
}

bool FileUtils::IsAbsolutePath(const std::string& path)
{
    return !path.empty() && path[0] == OS_SPLIT_CHAR;
}

}  // namespace Oxa
