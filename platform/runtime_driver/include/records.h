#ifndef VIXO_RUNTIME_DRIVER_RECORDS_H
#define VIXO_RUNTIME_DRIVER_RECORDS_H

// Reads of what the stand-ins recorded: log texts and error reports.

#include <string>
#include <vector>

#include "graph_standin/error_manager_control.h"
#include "velmarlog/log.h"
#include "velmarlog/log_control.h"

namespace vixo_test {

// Forgets log records, error reports and media-library calls and scripts.
void ClearRecorded();
// Texts of the log records at `level` (or all levels with -1), oldest first.
std::vector<std::string> LogTexts(int level = -1);
// The record texts that end with `suffix` (the event text after the prefix).
std::vector<std::string> LogsEndingWith(const std::string& suffix, int level = -1);
// One line per report: "EN0001 value=11 param=sqeCount reason=..." or "EN9999 <text>".
std::vector<std::string> ReportLines();

}  // namespace vixo_test

#endif
