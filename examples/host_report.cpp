#include "host_report.h"

#include <cstdio>
#include <vector>

#include "mpi_standin/jpegd_control.h"
#include "mpi_standin/mpi_control.h"
#include "records.h"

namespace vixo_example {
namespace {

// Levels 0 to 3 index the table; any other number gives "?" instead of a read outside it.
const char* LevelName(int level)
{
    static const char* const names[] = {"debug", "info", "warning", "error"};
    return level >= 0 && level <= 3 ? names[level] : "?";
}

// Record texts may end in a line feed of their own.
std::string OneLine(std::string text)
{
    // Only line feeds at the end go, as the caller's printf adds its own; those inside the text
    // stay.
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

std::string PictureText(const zu_imc_pic_info& pic)
{
    // snprintf cuts a longer text to fit and still terminates it.
    char text[160];
    std::snprintf(text, sizeof(text), "format %u, %ux%u, strides %ux%u, %u bytes at %p",
                  static_cast<unsigned>(pic.picture_format), pic.picture_width, pic.picture_height,
                  pic.picture_width_stride, pic.picture_height_stride, pic.picture_buffer_size, pic.picture_address);
    return text;
}

void PrintBuild(const mpi_standin::Call& call)
{
    std::printf("  built by %s, command-list limit %u, result 0x%X\n", call.executor.c_str(), call.argsLimit,
                call.result);
    std::printf("    source:      %s\n", PictureText(call.src).c_str());
    std::printf("    destination: %s\n", PictureText(call.dst).c_str());
    for (const auto& setting : call.settings) {
        std::printf("    %s %s\n", setting.first.c_str(), setting.second.c_str());
    }
}

// What the JPEG decoder processor was handed and what it says the decode writes.
void PrintJpegDecodes()
{
    for (const auto& call : mpi_standin::JpegdCalls()) {
        std::printf("  decoded by JpegdProcessor, command-list limit %u, result 0x%X\n", call.argsLimit, call.result);
        std::printf("    stream: %llu bytes at device %p\n", static_cast<unsigned long long>(call.stream.stream_size),
                    call.stream.device_addr);
        std::printf("    picture: %ux%u format %u into %p\n", call.picOut.width, call.picOut.height,
                    static_cast<uint32_t>(call.picOut.pixel_format), call.picOut.buffer_addr);
    }
}

// The 64 bytes of a descriptor as sixteen 32-bit words; the last two hold the read-only memory.
void PrintDescriptor(size_t index, const Vixo::Sqe& sqe)
{
    std::printf("    descriptor %zu:", index);
    for (size_t w = 0; w < sizeof(sqe.words) / sizeof(sqe.words[0]); ++w) {
        // The break before word 7 leaves seven words on the first line and nine on the second. Its
        // indent lines them up under the first word while the index has one digit.
        std::printf("%s%08x", w == 7 ? "\n                  " : " ", sqe.words[w]);
    }
    std::printf(" read-only memory 0x%llx\n", static_cast<unsigned long long>(sqe.readOnlyMem));
}

// Builds are printed as the walk meets them, but launches are only counted and their descriptors
// gathered. The descriptors therefore follow the totals, in launch order and numbered from 0
// across both ways of launching.
void PrintLaunches()
{
    size_t oneByOne = 0;
    size_t calls = 0;
    size_t inOneCall = 0;
    size_t releases = 0;
    std::vector<Vixo::Sqe> launched;
    PrintJpegDecodes();
    for (const auto& call : mpi_standin::Calls()) {
        if (call.kind == mpi_standin::CallKind::Build) {
            PrintBuild(call);
        } else if (call.kind == mpi_standin::CallKind::LaunchOne) {
            ++oneByOne;
        } else if (call.kind == mpi_standin::CallKind::LaunchMany) {
            ++calls;
            inOneCall += call.sqes.size();
        } else if (call.kind == mpi_standin::CallKind::FreeReadOnlyMem) {
            ++releases;
        }
        if (call.kind == mpi_standin::CallKind::LaunchOne || call.kind == mpi_standin::CallKind::LaunchMany) {
            launched.insert(launched.end(), call.sqes.begin(), call.sqes.end());
        }
    }
    if (oneByOne > 0) {
        std::printf("  launched: %zu task descriptor(s), one by one\n", oneByOne);
    }
    if (calls > 0) {
        std::printf("  launched: %zu task descriptor(s), all in one call\n", inOneCall);
    }
    for (size_t i = 0; i < launched.size(); ++i) {
        PrintDescriptor(i, launched[i]);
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
    // A minLevel of 2 shows warnings and errors, and 0 adds info and debug. The report lines
    // further down have no level and are printed in any case.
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
