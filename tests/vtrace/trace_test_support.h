#ifndef TESTS_VTRACE_TRACE_TEST_SUPPORT_H
#define TESTS_VTRACE_TRACE_TEST_SUPPORT_H

// Helpers shared by the tracing tests: log records of the tracing module, scratch directories and
// child processes.

#include "velmarlog/log.h"
#include "velmarlog/log_control.h"

#include <functional>
#include <string>
#include <vector>

// Set where a sanitizer owns the fatal signals, so that they cannot end a process as they would.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TRACE_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TRACE_TEST_SANITIZED 1
#endif
#endif

namespace vtrace_test {

// Messages (prefix and newline removed) of the records of module 71 at `level`, oldest first.
std::vector<std::string> Messages(int level);
// Number of records of module 71 at `level` whose message contains `part`.
int CountMessages(int level, const std::string& part);

// A fresh directory under the test's temporary folder, removed with its content at destruction.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string Sub(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Outcome of a child process.
struct ChildExit {
    bool bySignal;
    int code;  // exit status, or the signal number
    bool timedOut = false;  // killed after its time ran out
};

// Runs `body` in a forked child; its return value becomes the exit status.
ChildExit RunInChild(const std::function<int()>& body);
// The same, killing the child with SIGKILL when it has not ended after `seconds`.
ChildExit RunInChildWithin(int seconds, const std::function<int()>& body);

// For a child of a process run as root: takes a user and group id that have no password entry.
// Returns that id, or -1 when the user cannot be changed.
long BecomeUserWithoutPasswordEntry();

}  // namespace vtrace_test

#endif
