/*
 * Finds trace files below a directory and parses binary ones for the tests. ParseBinFile walks the
 * bytes with one offset: ParseSection moves it over a header, the header's field descriptions and
 * then records, until another header or the end comes. Helpers read numbers and names at an offset
 * without checking bounds, so each caller compares the size first. The two file searches share one
 * directory walk and differ only in how they test the name.
 */
#include "trace_files.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

namespace vtrace_test {
namespace {

// Sizes as ParseSection reads them. Header: 4 magic, 4 version, 8 time, 32 name, 4 field count, 4
// reserved. Field: 32 name, three single bytes, 5 reserved, 8 length. Record head: 8 cycle, 4 text
// size, 1 busy, 3 reserved.
constexpr size_t kHeaderSize = 56;
constexpr size_t kFieldSize = 48;
constexpr size_t kRecordHeadSize = 16;
constexpr uint32_t kMagic = 0xD928;

// Puts the number together from its lowest byte up, whatever the byte order of the machine: 28 D9
// 00 00 gives 0xD928. The inner cast keeps bytes above 0x7F from being sign-extended into the
// higher ones. The caller must make sure that sizeof(T) bytes exist at the offset.
template <typename T>
T Le(const std::string& bytes, size_t at)
{
    T value = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
        value |= static_cast<T>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    }
    return value;
}

bool AllZero(const std::string& bytes, size_t at, size_t len)
{
    return std::all_of(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + len),
                       [](char c) { return c == 0; });
}

// Returns the text before the first zero, or the whole field when there is none, in which case
// zeroFilled becomes false. For "obj" in a 32-byte field, bytes 3 to 31 must all be zero.
std::string CString(const std::string& bytes, size_t at, size_t len, bool* zeroFilled)
{
    std::string field = bytes.substr(at, len);
    size_t end = field.find('\0');
    if (zeroFilled != nullptr) {
        *zeroFilled = end != std::string::npos && AllZero(field, end, len - end);
    }
    return field.substr(0, end);
}

bool IsHeaderAt(const std::string& bytes, size_t at)
{
    return at + kHeaderSize <= bytes.size() && Le<uint32_t>(bytes, at) == kMagic && Le<uint32_t>(bytes, at + 4) == 1;
}

// Moves *at past whatever was read and returns false when the bytes end too early. By then the
// section may be half filled, so the caller drops it.
bool ParseSection(const std::string& bytes, size_t* at, BinSection* section)
{
    if (*at + kHeaderSize > bytes.size()) {
        return false;
    }
    section->magic = Le<uint32_t>(bytes, *at);
    section->version = Le<uint32_t>(bytes, *at + 4);
    section->realTime = Le<uint64_t>(bytes, *at + 8);
    section->name = CString(bytes, *at + 16, 32, &section->nameZeroFilled);
    const uint32_t num = Le<uint32_t>(bytes, *at + 48);
    section->reserveZero = AllZero(bytes, *at + 52, 4);
    *at += kHeaderSize;
    for (uint32_t i = 0; i < num; ++i) {
        if (*at + kFieldSize > bytes.size()) {
            return false;
        }
        BinField field;
        field.name = CString(bytes, *at, 32, nullptr);
        field.type = static_cast<uint8_t>(bytes[*at + 32]);
        field.mode = static_cast<uint8_t>(bytes[*at + 33]);
        field.bytes = static_cast<uint8_t>(bytes[*at + 34]);
        field.reserveZero = AllZero(bytes, *at + 35, 5);
        field.length = Le<uint64_t>(bytes, *at + 40);
        section->fields.push_back(field);
        *at += kFieldSize;
    }
    // The header holds a count for the fields but none for the records, so a magic and version
    // pair is what ends them. A record with one byte of text moves the offset by 17.
    while (*at < bytes.size() && !IsHeaderAt(bytes, *at)) {
        if (*at + kRecordHeadSize > bytes.size()) {
            return false;
        }
        BinRecord record;
        record.cycle = Le<uint64_t>(bytes, *at);
        const uint32_t txtSize = Le<uint32_t>(bytes, *at + 8);
        record.busy = static_cast<uint8_t>(bytes[*at + 12]);
        record.reserveZero = AllZero(bytes, *at + 13, 3);
        *at += kRecordHeadSize;
        // Checked before substr, which would quietly return a shorter text at the end of the
        // bytes.
        if (*at + txtSize > bytes.size()) {
            return false;
        }
        record.txt = bytes.substr(*at, txtSize);
        *at += txtSize;
        section->records.push_back(record);
    }
    return true;
}

// A missing root gives an empty list. The error_code forms keep file system errors from throwing,
// and the result is sorted because directory order is unspecified.
std::vector<std::string> Find(const std::string& root, const std::function<bool(const std::string&)>& match)
{
    std::vector<std::string> out;
    std::error_code ec;
    if (!std::filesystem::exists(root, ec)) {
        return out;
    }
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec) && match(it->path().filename().string())) {
            out.push_back(it->path().string());
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// Both pointers move forward together, and a wildcard that can take several lengths tries the rest
// of the pattern after each one.
bool Match(const char* t, const char* p)
{
    if (*p == '\0') {
        return *t == '\0';
    }
    switch (*p) {
        case '*':
            // Starts with an empty run and also tries the end of the text, so a trailing '*'
            // matches nothing at all as well.
            for (const char* rest = t;; ++rest) {
                if (Match(rest, p + 1)) {
                    return true;
                }
                if (*rest == '\0') {
                    return false;
                }
            }
        case '+':
            if (!std::isdigit(static_cast<unsigned char>(*t))) {
                return false;
            }
            // Tries the shortest run first, so digits remain for what follows: "12" matches "+#"
            // with 1 for '+' and 2 for '#'.
            while (std::isdigit(static_cast<unsigned char>(*t))) {
                ++t;
                if (Match(t, p + 1)) {
                    return true;
                }
            }
            return false;
        case '#':
            return std::isdigit(static_cast<unsigned char>(*t)) && Match(t + 1, p + 1);
        case '?':
            return IsHexDigit(*t) && Match(t + 1, p + 1);
        default:
            // The pattern character is not zero here, so the end of the text never compares equal
            // and is never stepped over.
            return *t == *p && Match(t + 1, p + 1);
    }
}

}  // namespace

bool MatchPattern(const std::string& text, const std::string& pattern)
{
    return Match(text.c_str(), pattern.c_str());
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::vector<std::string> FindFiles(const std::string& root, const std::string& name)
{
    return Find(root, [&](const std::string& file) { return file == name; });
}

std::vector<std::string> FindFilesContaining(const std::string& root, const std::string& part)
{
    return Find(root, [&](const std::string& file) { return file.find(part) != std::string::npos; });
}

std::string DirOf(const std::string& path)
{
    return std::filesystem::path(path).parent_path().string();
}

std::string BaseName(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

BinFile ParseBinFile(const std::string& bytes)
{
    // Empty input counts as well formed with no sections. After a failure, the sections parsed
    // before it are still in the result.
    BinFile file{true, {}};
    size_t at = 0;
    while (at < bytes.size()) {
        BinSection section;
        if (!IsHeaderAt(bytes, at) || !ParseSection(bytes, &at, &section)) {
            file.ok = false;
            return file;
        }
        file.sections.push_back(section);
    }
    return file;
}

}  // namespace vtrace_test
