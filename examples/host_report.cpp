#include "host_report.h"

#include <cstdio>

#include "mpi_standin/mpi_control.h"
#include "records.h"

namespace vixo_example {
namespace {

const char* LevelName(int level)
{
    static const char* const names[] = {"debug", "info", "warning", "error"};
    return level >= 0 && level <= 3 ? names[level] : "?";
}

// Record texts may end in a line feed of their own.
std::string OneLine(std::string text)
{
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

void PrintLaunches()
{
    size_t oneByOne = 0;
    size_t calls = 0;
    size_t inOneCall = 0;
    size_t releases = 0;
    for (const auto& call : mpi_standin::Calls()) {
        if (call.kind == mpi_standin::CallKind::LaunchOne) {
            ++oneByOne;
        } else if (call.kind == mpi_standin::CallKind::LaunchMany) {
            ++calls;
            inOneCall += call.sqes.size();
        } else if (call.kind == mpi_standin::CallKind::FreeReadOnlyMem) {
            ++releases;
        }
    }
    if (oneByOne > 0) {
        std::printf("  launched: %zu task descriptor(s), one by one\n", oneByOne);
    }
    if (calls > 0) {
        std::printf("  launched: %zu task descriptor(s), all in one call\n", inOneCall);
    }
    if (releases > 0) {
        std::printf("  read-only memory released: %zu\n", releases);
    }
}

}  // namespace

void StartRequest()
{
    vixo_test::ClearRecorded();
}

void PrintRequest(const std::string& title, uint32_t result, int minLevel)
{
    std::printf("%s: result 0x%X (%s)\n", title.c_str(), result, result == 0 ? "success" : "failure");
    PrintLaunches();
    for (const auto& record : velmarlog::Records()) {
        if (record.level >= minLevel) {
            std::printf("  log %-7s %s\n", LevelName(record.level), OneLine(record.text).c_str());
        }
    }
    for (const auto& line : vixo_test::ReportLines()) {
        std::printf("  report  %s\n", OneLine(line).c_str());
    }
}

}  // namespace vixo_example
