/*
 * Reads back the tracing module's log records, provides scratch directories and runs code in
 * forked children. Log queries filter the captured records by module and level, strip the prefix
 * and then search the remaining text. Both child runners pass the wait status through one decoder,
 * so a normal exit and a death by signal are reported alike. A child ends with _exit, which skips
 * the destructors and exit handlers it inherited from the parent.
 */
#include "trace_test_support.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <pwd.h>
#include <thread>
#include <unistd.h>

namespace vtrace_test {
namespace {

constexpr int kTraceModule = 71;
// Bit masked off the module number before comparing, so records with and without it both count.
constexpr int kRunLogFlag = 0x1000000;

// The message without the "[file:line](tid:N) " prefix and the closing newline.
std::string MessageOf(const std::string& text)
{
    // Text without the prefix is kept whole from its first character.
    std::string::size_type start = text.find(") ");
    std::string body = start == std::string::npos ? text : text.substr(start + 2);
    if (!body.empty() && body.back() == '\n') {
        body.pop_back();
    }
    return body;
}

ChildExit Decode(int status)
{
    if (WIFSIGNALED(status)) {
        return ChildExit{true, WTERMSIG(status)};
    }
    return ChildExit{false, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

}  // namespace

std::vector<std::string> Messages(int level)
{
    std::vector<std::string> out;
    for (const velmarlog::Record& r : velmarlog::Records()) {
        if ((r.module & ~kRunLogFlag) == kTraceModule && r.level == level) {
            out.push_back(MessageOf(r.text));
        }
    }
    return out;
}

int CountMessages(int level, const std::string& part)
{
    int count = 0;
    for (const std::string& m : Messages(level)) {
        if (m.find(part) != std::string::npos) {
            ++count;
        }
    }
    return count;
}

ScratchDir::ScratchDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vtrace_test_XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable, terminated copy.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    char* made = mkdtemp(buf.data());
    // An empty path marks a failed creation, and the destructor then removes nothing.
    path_ = made != nullptr ? made : "";
}

ScratchDir::~ScratchDir()
{
    if (!path_.empty()) {
        std::error_code ec;
        // A test may have taken away its own access to the directory, which would stop the
        // removal. The error_code forms keep the destructor from throwing.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
}

ChildExit RunInChild(const std::function<int()>& body)
{
    pid_t pid = fork();
    if (pid == 0) {
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return Decode(status);
}

ChildExit RunInChildWithin(int seconds, const std::function<int()>& body)
{
    pid_t pid = fork();
    if (pid == 0) {
        _exit(body());
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    // With WNOHANG a result of 0 means that the child is still running.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            // The killed child must still be waited for, or it would remain a zombie.
            waitpid(pid, &status, 0);
            ChildExit killed = Decode(status);
            killed.timedOut = true;
            return killed;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Decode(status);
}

long BecomeUserWithoutPasswordEntry()
{
    for (uid_t uid = 54321; uid < 64000; ++uid) {
        if (getpwuid(uid) != nullptr) {
            continue;
        }
        // The group has to change first: after setuid the process no longer has the right to do
        // it.
        if (setgid(uid) != 0 || setuid(uid) != 0) {
            return -1;
        }
        return static_cast<long>(uid);
    }
    return -1;
}

}  // namespace vtrace_test
