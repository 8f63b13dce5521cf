// Outside text that reaches paths and numbers of the tracing library, each against an oracle of
// its own: a name makes a directory only as one part directly inside its parent, and a tracer file
// only when its whole file name is such a part; a work path becomes the root only when it names a
// writable directory in canonical form; a timeout is taken only when it is a whole decimal number
// in range, short enough to be read.
#include "trace_input_modes.h"
#include "utils/trace_system.h"
#include "utrace/recorder/trace_recorder.h"
#include "utrace/trace_attr.h"
#include "velmarlog/log_control.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace {

constexpr const char* kWorkPathEnv = "VELMAR_WORK_PATH";
constexpr const char* kTimeoutEnv = "VELMAR_LOG_DEVICE_FLUSH_TIMEOUT";
constexpr size_t kTimeoutValueLen = 256;
char g_timeStr[29] = "20240101000000000000";
std::string g_root;
TraceDirInfo* g_dir = nullptr;

void Check(bool ok)
{
    if (!ok) {
        std::abort();
    }
}

bool OraclePlain(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// A tracer file "<tracer>_tracer_<name><suffix>" is one plain file when the whole name is plain and
// fits the recorder's 255-byte file name buffer.
bool OracleTracerFile(const std::string& tracer, const std::string& name, const std::string& suffix)
{
    const std::string file = tracer + "_tracer_" + name + suffix;
    return OraclePlain(file) && file.size() <= 254;
}

std::string ProcessDir()
{
    return g_root + "/vtrace/trace_" + std::to_string(TraceAttrGetPgid()) + "_" + std::to_string(TraceAttrGetPid()) +
           "_" + TraceAttrGetTime();
}

void RemoveAll()
{
    std::error_code ec;
    std::filesystem::remove_all(g_root, ec);
}

void InitRecorderAt(const std::string& root)
{
    setenv(kWorkPathEnv, root.c_str(), 1);
    Check(TraceRecorderInit() == TRACE_SUCCESS);
}

void FuzzName(const std::string& name)
{
    const bool plain = OraclePlain(name);
    Check(TraceRecorderIsPlainName(name.c_str()) == plain);

    TraceDirInfo* dir = TraceRecorderGetDir(g_timeStr, sizeof(g_timeStr), 1, name.c_str());
    Check(plain || dir == nullptr);
    if (dir != nullptr) {
        Check(std::string(dir->dirPath) == ProcessDir() + "/" + name + "_event_1_" + g_timeStr);
        TraceFree(dir);
    }

    int32_t fd = -1;
    const TraceFileInfo event = {name.c_str(), name.c_str(), 7};
    if (TraceRecorderGetEventFd(&event, g_dir, &fd) == TRACE_SUCCESS) {
        Check(plain);
        TraceClose(&fd);
        Check(unlink((std::string(g_dir->dirPath) + "/" + name + "_7_" + name + ".txt").c_str()) == 0);
    }
    const TraceRecorderInfo object = {"stackcore", name.c_str(), ".txt"};
    const bool file = OracleTracerFile("stackcore", name, ".txt");
    Check(TraceRecorderIsTracerFileName(&object) == file);
    if (TraceRecorderSafeGetFd(g_timeStr, sizeof(g_timeStr), &object, &fd) == TRACE_SUCCESS) {
        Check(file);
        TraceClose(&fd);
        const std::string dirOf = ProcessDir() + "/stackcore_event_" + std::to_string(getpid()) + "_" + g_timeStr;
        Check(unlink((dirOf + "/stackcore_tracer_" + name + ".txt").c_str()) == 0);
    }
}

std::string DefaultRoot()
{
    const struct passwd* pw = getpwuid(getuid());
    return std::string(pw != nullptr ? pw->pw_dir : "") + "/velmar";
}

void FuzzWorkPath(const std::string& path)
{
    TraceRecorderExit();
    setenv(kWorkPathEnv, path.c_str(), 1);
    Check(TraceRecorderInit() == TRACE_SUCCESS);
    const std::string root = TraceRecorderGetRoot();
    if (root != DefaultRoot()) {
        char resolved[PATH_MAX];
        Check(!path.empty() && path.size() <= 254 && root.size() <= 254);
        Check(realpath(root.c_str(), resolved) != nullptr && root == resolved);
        Check(access(root.c_str(), W_OK) == 0);
    }
    TraceRecorderExit();
    InitRecorderAt(g_root);
}

// What a base-10 long parse takes: blanks, a sign, at least one digit and nothing after them.
// Returns false when the text is not such a number or the number is beyond a long.
bool OracleDecimal(const std::string& text, long long* value)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const size_t digits = i;
    __int128 magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (magnitude <= static_cast<__int128>(LONG_MAX) + 1) {
            magnitude = magnitude * 10 + (text[i] - '0');
        }
    }
    if (i == digits || i != text.size()) {
        return false;
    }
    const __int128 signedValue = negative ? -magnitude : magnitude;
    if (signedValue > LONG_MAX || signedValue < LONG_MIN) {
        return false;
    }
    *value = static_cast<long long>(signedValue);
    return true;
}

void FuzzTimeout(const std::string& text)
{
    long long value = 0;
    const bool number = OracleDecimal(text, &value);
    int32_t parsed = 12345;
    Check((TraceStrToInt(text.c_str(), &parsed) == TRACE_SUCCESS) == number);
    const bool fits = number && value >= INT32_MIN && value <= INT32_MAX;
    Check(parsed == (fits ? static_cast<int32_t>(value) : 12345));

    setenv(kTimeoutEnv, text.c_str(), 1);
    TraceAttrExit();
    Check(TraceAttrInit() == TRACE_SUCCESS);
    // The variable is read into 256 bytes: a value of 256 characters or more is refused whole,
    // whatever number it spells.
    const bool taken = number && value >= 0 && value <= TRACE_TIMEOUT_MAX && text.size() < kTimeoutValueLen;
    Check(TraceGetTimeout() == (taken ? static_cast<int32_t>(value) : 0));
    unsetenv(kTimeoutEnv);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    velmarlog::SetEnabledLevel(4);
    std::string pattern = (std::filesystem::temp_directory_path() / "trace_fuzz_XXXXXX").string();
    Check(mkdtemp(pattern.data()) != nullptr);
    char resolved[PATH_MAX];
    Check(realpath(pattern.c_str(), resolved) != nullptr);
    g_root = resolved;
    std::atexit(RemoveAll);
    Check(TraceAttrInit() == TRACE_SUCCESS);
    // The library may have set up its own recorder at load (where the driver reports the host).
    TraceRecorderExit();
    InitRecorderAt(g_root);
    // Process id 2: no directory the names make (process id 1) can coincide with it and evict it.
    g_dir = TraceRecorderGetDir(g_timeStr, sizeof(g_timeStr), 2, "devEvent");
    Check(g_dir != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const char* chars = reinterpret_cast<const char*>(data + 1);
    const std::string text(chars, strnlen(chars, size - 1));
    switch (data[0] % kFuzzModes) {
        case kFuzzName:
            FuzzName(text);
            break;
        case kFuzzWorkPath:
            FuzzWorkPath(text);
            break;
        default:
            FuzzTimeout(text);
            break;
    }
    return 0;
}
