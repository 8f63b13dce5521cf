/*
 * Records the example host's run in two trace objects, one of text lines and one of fixed-size
 * binary records. The constructor creates both, Request writes to both and Step to the text one
 * alone. Submit results are ignored, so a failing trace does not stop the run.
 */
#include "host_trace.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace vixo_example {
namespace {

// One binary record per request; the field descriptions below say the same to readers of the file.
struct RequestRecord {
    // Three u32 leave no padding; their order must match the names listed in the constructor.
    uint32_t kind;
    uint32_t run;
    uint32_t result;
};

constexpr uint8_t kUnsignedField = 0;
constexpr uint8_t kPlainMode = 0;

}  // namespace

HostTrace::HostTrace(const std::string& opType)
{
    steps_ = VtraceCreate(TRACER_TYPE_SCHEDULE, "example_host_steps");
    // The list has to exist before items are added, and the layout must be complete before
    // requests_ is created from it.
    layout_.list = VtraceStructEntryListInit();
    VtraceStructEntryName(&layout_, "example_host_request");
    for (const char* field : {"kind", "run", "result"}) {
        VtraceStructItemSet(&layout_, field, kUnsignedField, kPlainMode, sizeof(uint32_t), sizeof(uint32_t));
    }
    TraceAttr attr = {false, 64, 64, &layout_};
    requests_ = VtraceCreateWithAttr(TRACER_TYPE_SCHEDULE, "example_host_requests", &attr);
    Step("node " + opType);
}

HostTrace::~HostTrace()
{
    // Saving comes first, while both objects still exist.
    Save();
    VtraceDestroy(steps_);
    VtraceDestroy(requests_);
    VtraceStructEntryExit(&layout_);
}

void HostTrace::Step(const std::string& text)
{
    (void)VtraceSubmit(steps_, text.data(), static_cast<uint32_t>(text.size()));
}

void HostTrace::Request(uint32_t kind, uint32_t run, uint32_t result)
{
    const RequestRecord record = {kind, run, result};
    (void)VtraceSubmit(requests_, &record, sizeof(record));
    // A kind above 2 is worded as a task request, while the binary record keeps its number.
    static const char* const kKinds[] = {"outputs creators", "workspace request", "task request"};
    Step(std::string(kKinds[kind < 3 ? kind : 2]) + " " + std::to_string(run) + ": result " + std::to_string(result));
}

void HostTrace::Save()
{
    const char* root = std::getenv("VELMAR_WORK_PATH");
    if (root == nullptr || *root == '\0') {
        return;
    }
    const TraStatus ret = VtraceSave(TRACER_TYPE_SCHEDULE, true);
    std::printf("trace: the run's text and binary trace files saved under %s/vtrace (result %d)\n", root, ret);
}

}  // namespace vixo_example
