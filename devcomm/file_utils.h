#ifndef DEVCOMM_FILE_UTILS_H
#define DEVCOMM_FILE_UTILS_H

// Files and paths for the layer and other programs of the stack. Codes are those of the message
// protocol: 0 success, 1 seek error or a write reporting more than it was given, 3 write error,
// 4 path or open error, 5 bad input, 11 a directory not made.

#include "oxa_types.h"

#include <string>

namespace Oxa {

constexpr char OS_SPLIT_CHAR = '/';
constexpr const char* OS_SPLIT_STR = "/";
// Beside a file written under a hashed name: what each hashed name stands for.
constexpr const char* MAPPING_FILE_NAME = "mapping.csv";
constexpr unsigned DEFAULT_PATH_MODE = 0700;
constexpr uint64_t DISK_RESERVED_SPACE = 1048576;

class OXA_EXPORT FileUtils {
public:
    // Writes `len` bytes at `offset` (-1: at the end). A name too long for the file system is
    // written under its hash in the same directory and recorded in "mapping.csv" there.
    static int WriteFile(const std::string& fileName, const void* data, uint32_t len, int64_t offset);
    // Appends "hash,last component of filePath\n" to "mapping.csv" in the directory of `filePath`.
    static int AddMappingFileItem(const std::string& filePath, const std::string& hashValue);
    static bool IsFileExist(const std::string& path);
    // Makes the directory and its missing parents with DEFAULT_PATH_MODE.
    static int CreateDir(const std::string& path);
    // The text before the last '/'; "/" when that is empty; "" without a '/'.
    static std::string GetFileDir(const std::string& path);
    // The text after the last '/' (code 4 when empty), or the whole path without a '/'.
    static int GetFileName(const std::string& path, std::string& name);
    // True when the free space of `path`'s file system is at most the reserve or at most `size`,
    // and when it cannot be told.
    static bool IsDiskFull(const std::string& path, uint64_t size);
    // False for a path that could climb out of its directory.
    static bool CheckNonCrossPath(const std::string& path);
    static int FilePathIsReal(const std::string& path, std::string& realPath);
    // 0 when the directory part of `path` resolves; `out` is then `path` itself.
    static int FileNameIsReal(const std::string& path, std::string& out);
    static bool IsValidDirChar(const std::string& path);
    // Replaces every `from` left to right, never searching replaced text again.
    static std::string ReplaceAll(std::string& str, const std::string& from, const std::string& to);
    static bool IsAbsolutePath(const std::string& path);
};

}  // namespace Oxa

#endif
