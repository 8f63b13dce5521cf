#ifndef EXAMPLES_HOST_TRACE_H
#define EXAMPLES_HOST_TRACE_H

// The example host traces its own run through the tracing library's public interface: a text
// object with one line per step and a binary object with one record per request. When
// "VELMAR_WORK_PATH" names the trace root, the end of the run (however it ends) saves both as a
// text and a binary trace file there.

#include "utrace/vtrace_api.h"

#include <cstdint>
#include <string>

namespace vixo_example {

class HostTrace {
public:
    explicit HostTrace(const std::string& opType);
    ~HostTrace();
    HostTrace(const HostTrace&) = delete;
    HostTrace& operator=(const HostTrace&) = delete;

    void Step(const std::string& text);
    // kind 0: outputs creators, 1: workspace request, 2: task request.
    void Request(uint32_t kind, uint32_t run, uint32_t result);
private:
    void Save();

    TraceStructEntry layout_ = {};
    TraHandle steps_ = -1;
    TraHandle requests_ = -1;
};

}  // namespace vixo_example

#endif
