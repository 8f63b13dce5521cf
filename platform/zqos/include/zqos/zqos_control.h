#ifndef ZQOS_ZQOS_CONTROL_H
#define ZQOS_ZQOS_CONTROL_H

// Test-side control of the OS abstraction stand-in. Product code never includes this header.

#include <stdint.h>
#include <vector>

#include "zqos/zqos.h"

namespace zqos_standin {

// Instant sleeps: zqSleep returns at once and only records what it was asked. Environment
// variable ZQOS_STANDIN_INSTANT_SLEEP=1 sets the initial value for child processes.
void SetInstantSleep(bool instant);
// What zqSleep was asked since the last ClearSleeps, oldest first (at most the newest 100000).
std::vector<uint32_t> Sleeps();
void ClearSleeps();

// The attributes of the last zqCreateTaskWithThreadAttr call (zeroed before the first).
zqThreadAttr LastThreadAttr();

// File answers. The next `times` zqWrite calls return `result` without writing (ZQ_ERROR sets
// errno EIO; 0 is a write that makes no progress; a count above the request, an over-report).
void SetWriteAnswer(int32_t result, int times);
// zqWrite calls since the last ResetFileAnswers.
unsigned long WriteCalls();
// A file system that fills: zqWrite writes at most `bytes` more in all. A write that finds less
// room than it asks writes what fits and returns that count; with no room left it fails with
// errno ENOSPC. zqWrite stays async-signal-safe.
void SetWriteRoom(uint64_t bytes);
// Every zqWrite first calls `hook` (NULL: none), on the writing thread, before it writes: a test's
// look at what other threads can do while a file is being written.
void SetWriteHook(void (*hook)());
// Every zqAccess2 answers `result` (ZQ_ERROR sets errno ENOENT).
void SetAccessAnswer(int32_t result);
// zqGetDiskFreeSpace reports `freeBytes` free, or fails.
void SetDiskFree(uint64_t freeBytes);
void SetDiskFreeFails();
// A file system without unnamed files: zqOpen2 asked for one (O_TMPFILE) fails with errno
// EOPNOTSUPP.
void SetUnnamedFilesRefused(bool refused);
// Back to the real file system for all of them (no room limit, no hook, unnamed files made).
void ResetFileAnswers();

}  // namespace zqos_standin

#endif
