#ifndef GRAPH_STANDIN_ERROR_MANAGER_CONTROL_H
#define GRAPH_STANDIN_ERROR_MANAGER_CONTROL_H

// Test-side view of the error-manager stand-in. Product code never includes this header.

#include <cstdint>
#include <string>
#include <vector>

namespace error_manager_standin {

struct Report {
    bool inner;  // through error_message::ReportInnerError, else QRXReportErrMessage
    std::string code;
    std::vector<std::string> keys;    // QRXReportErrMessage only
    std::vector<std::string> values;  // QRXReportErrMessage only
    std::string file;                 // ReportInnerError only
    std::string function;             // ReportInnerError only
    uint32_t line;                    // ReportInnerError only
    std::string text;                 // ReportInnerError only: the formatted text
};

// Reports kept so far, oldest first (at most the newest 100000).
std::vector<Report> Reports();
void ClearReports();
// Off: reports are counted but not kept (for benchmarks). Default on.
void SetRecording(bool on);
unsigned long ReportCount();

}  // namespace error_manager_standin

#endif
