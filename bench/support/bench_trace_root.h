#ifndef BENCH_SUPPORT_BENCH_TRACE_ROOT_H
#define BENCH_SUPPORT_BENCH_TRACE_ROOT_H

// The tracing library set up for a benchmark binary: its trace root is a fresh temporary
// directory, removed with everything the saves left in it when the library is taken down.

#include "utrace/trace_core.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

class BenchTraceRoot {
public:
    // The directory is "<prefix>_XXXXXX" in the temporary directory.
    explicit BenchTraceRoot(const std::string& prefix)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
        root_ = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
        setenv("VELMAR_WORK_PATH", root_.c_str(), 1);
        TraceInit();
    }
    ~BenchTraceRoot()
    {
        TraceExit();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    BenchTraceRoot(const BenchTraceRoot&) = delete;
    BenchTraceRoot& operator=(const BenchTraceRoot&) = delete;

    const std::string& Path() const { return root_; }

private:
    std::string root_;
};

#endif
