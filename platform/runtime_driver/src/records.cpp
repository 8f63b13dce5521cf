#include "records.h"

#include "mpi_standin/mpi_control.h"

namespace vixo_test {

void ClearRecorded()
{
    velmarlog::ClearRecords();
    error_manager_standin::ClearReports();
    mpi_standin::Reset();
}

std::vector<std::string> LogTexts(int level)
{
    std::vector<std::string> texts;
    for (const auto& record : velmarlog::Records()) {
        if (level < 0 || record.level == level) {
            texts.push_back(record.text);
        }
    }
    return texts;
}

std::vector<std::string> LogsEndingWith(const std::string& suffix, int level)
{
    std::vector<std::string> found;
    for (const auto& text : LogTexts(level)) {
        // The size check comes first because the subtraction would wrap around for a text shorter
        // than the suffix.
        if (text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0) {
            found.push_back(text);
        }
    }
    return found;
}

std::vector<std::string> ReportLines()
{
    std::vector<std::string> lines;
    for (const auto& report : error_manager_standin::Reports()) {
        std::string line = report.code;
        if (report.inner) {
            line += " " + report.text;
        } else {
            for (size_t i = 0; i < report.keys.size(); ++i) {
                // A key without a matching value prints as "key=" with nothing after it.
                line += " " + report.keys[i] + "=" + (i < report.values.size() ? report.values[i] : "");
            }
        }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace vixo_test
