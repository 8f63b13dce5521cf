#ifndef VIXO_TEST_SUPPORT_RECORD_MATCH_H
#define VIXO_TEST_SUPPORT_RECORD_MATCH_H

// Expected texts of the record prefixes. The line number is taken from the record itself
// (LineIn), and the expected text then requires it to appear twice.

#include <string>

namespace vixo_test {

// The text between the first ':' and the first ']' of a record: its line number.
inline std::string LineIn(const std::string& record)
{
    size_t colon = record.find(':');
    size_t close = record.find(']');
    return colon == std::string::npos || close == std::string::npos || close < colon
               ? std::string()
               : record.substr(colon + 1, close - colon - 1);
}

// "file/function" of a record with the plain or the error prefix ("[file:line][VIXO] [function:line]"),
// empty when the record has neither.
inline std::string SourceOf(const std::string& record)
{
    const size_t fileEnd = record.find(':');
    const size_t funcStart = record.find("] [");
    const size_t funcEnd = funcStart == std::string::npos ? std::string::npos : record.find(':', funcStart);
    if (record.empty() || record[0] != '[' || fileEnd == std::string::npos || funcEnd == std::string::npos) {
        return std::string();
    }
    return record.substr(1, fileEnd - 1) + "/" + record.substr(funcStart + 3, funcEnd - funcStart - 3);
}

inline std::string ErrorRecord(const std::string& file, const std::string& func, const std::string& line,
                               const std::string& tid, const std::string& code, const std::string& text)
{
    return "[" + file + ":" + line + "][VIXO] [" + func + ":" + line + "] [tid:" + tid + "] Error " + code + ": " + text;
}

inline std::string PlainRecord(const std::string& file, const std::string& func, const std::string& line,
                               const std::string& text)
{
    return "[" + file + ":" + line + "][VIXO] [" + func + ":" + line + "] [T2] " + text;
}

inline std::string RtRecord(const std::string& func, const std::string& line, const std::string& text)
{
    return "[vixo_rt_kernel:" + line + "][RT_KERNEL][" + func + ":" + line + "][tid:1]:" + text;
}

}  // namespace vixo_test

#endif
