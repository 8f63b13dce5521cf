#ifndef TESTS_VTRACE_TRACE_FILES_H
#define TESTS_VTRACE_TRACE_FILES_H

// Reading what the tracing library wrote: files found below a root, and binary trace files parsed
// into their header, field descriptions and records.

#include <cstdint>
#include <string>
#include <vector>

namespace vtrace_test {

std::string ReadFile(const std::string& path);
// Paths of the regular files below `root` whose name is `name`, sorted.
std::vector<std::string> FindFiles(const std::string& root, const std::string& name);
// Paths of the regular files below `root` whose name contains `part`, sorted.
std::vector<std::string> FindFilesContaining(const std::string& root, const std::string& part);
// Directories directly holding those files.
std::string DirOf(const std::string& path);
std::string BaseName(const std::string& path);

// Whether `text` matches `pattern` whole: '#' is one decimal digit, '+' one or more decimal digits,
// '?' one lower-case hex digit, '*' any run of characters; others stand for themselves.
bool MatchPattern(const std::string& text, const std::string& pattern);

struct BinField {
    std::string name;
    uint8_t type;
    uint8_t mode;
    uint8_t bytes;
    uint64_t length;
    bool reserveZero;
};

struct BinRecord {
    uint64_t cycle;
    uint8_t busy;
    bool reserveZero;
    std::string txt;
};

// One header with its fields and the records up to the next header or the end.
struct BinSection {
    uint32_t magic;
    uint32_t version;
    uint64_t realTime;
    std::string name;      // up to the first zero
    bool nameZeroFilled;   // every byte after the terminator is 0
    bool reserveZero;
    std::vector<BinField> fields;
    std::vector<BinRecord> records;
};

struct BinFile {
    bool ok;  // the bytes parse whole, with nothing left over
    std::vector<BinSection> sections;
};

BinFile ParseBinFile(const std::string& bytes);

}  // namespace vtrace_test

#endif
