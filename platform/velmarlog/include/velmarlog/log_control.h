#ifndef VELMARLOG_LOG_CONTROL_H
#define VELMARLOG_LOG_CONTROL_H

// Test-side view of the logging stand-in: what was logged, and which levels are enabled.
// Product code never includes this header.

#include <string>
#include <vector>

namespace velmarlog {

struct Record {
    int module;      // module number as passed, run-log flag included
    int level;
    bool cForm;      // written through DlogRecordForC
    std::string text;
};

// Records kept so far, oldest first (at most the newest 100000).
std::vector<Record> Records();
void ClearRecords();
// Number of CheckLogLevel / CheckLogLevelForC calls made by the calling thread so far.
unsigned long LevelChecks();

// Levels at or above `level` are enabled for every module without a level of its own (default 0:
// all; 4: none). Environment variable VELMARLOG_STANDIN_LEVEL sets the initial value.
void SetEnabledLevel(int level);
int EnabledLevel();

// Levels at or above `level` are enabled for one module (0..127, the run-log flag ignored), whatever
// the level for every module; false for a module beyond the table. ClearModuleLevels makes every
// module follow the level for every module again.
bool SetModuleLevel(int module, int level);
void ClearModuleLevels();

// Records at or above `level` are also written to stderr (default 4: none). Environment variable
// VELMARLOG_STANDIN_STDERR sets the initial value.
void SetStderrLevel(int level);

}  // namespace velmarlog

#endif
