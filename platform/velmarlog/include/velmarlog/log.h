#ifndef VELMARLOG_LOG_H
#define VELMARLOG_LOG_H

#ifdef __cplusplus
extern "C" {
#endif

// Levels of the logging library.
#define DLOG_DEBUG 0
#define DLOG_INFO 1
#define DLOG_WARN 2
#define DLOG_ERROR 3

// Added to a module number, marks a record for the run log.
#define DLOG_RUN_LOG_FLAG 0x1000000

// 1 when records of this module and level are enabled, else 0.
int CheckLogLevel(int moduleId, int level);
// Writes one printf-style record.
void DlogRecord(int moduleId, int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

// The C forms; the module number may carry DLOG_RUN_LOG_FLAG.
int CheckLogLevelForC(int moduleId, int level);
void DlogRecordForC(int moduleId, int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

#ifdef __cplusplus
}
#endif

#endif
