#ifndef VIXO_EXAMPLES_HOST_REPORT_H
#define VIXO_EXAMPLES_HOST_REPORT_H

// Prints what one request left behind in the stand-ins: launches, log records and error reports.

#include <cstdint>
#include <string>

namespace vixo_example {

// Forgets what earlier requests left, so the next report shows one request only.
void StartRequest();
// Prints the result line, then what the stand-ins recorded since StartRequest.
void PrintRequest(const std::string& title, uint32_t result, int minLevel);

}  // namespace vixo_example

#endif
