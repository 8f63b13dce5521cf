#ifndef VTRACE_UTRACE_TRACER_TRACER_SAVE_FILE_H
#define VTRACE_UTRACE_TRACER_TRACER_SAVE_FILE_H

// One object's file in a normal save, in the directory that the save's time string names. Lines
// and records are gathered into batches that each end on a 64 KiB boundary of the file, one write
// call each: a write that fills whole runs of pages lets the kernel take large page-cache folios,
// and at 4 KiB a write call costs about twice as much kernel time per byte. A line or record may
// span two batches.
// When a batch does not land whole, the file is cut back to the end of its last whole line or
// record that did land; the file then takes nothing more and its save has failed, with an error
// record naming the object and the errno. Used under the tracer lock only, one file at a time: they
// all gather into one batch buffer, kept off the stack of the saving thread.

#include "utrace/recorder/trace_recorder.h"
#include "utrace/tracer/tracer_schedule.h"

#include <cstdint>
#include <cstring>

class TracerSaveFile {
public:
    static constexpr uint32_t kBatch = 64U * 1024U;
    // A batch and the line or record that completes it.
    static constexpr uint32_t kBufferSize = kBatch + TRACER_LINE_LEN;

    TracerSaveFile(const char* objName, const char* suffix, const char* saveTime);
    ~TracerSaveFile();
    TracerSaveFile(const TracerSaveFile&) = delete;
    TracerSaveFile& operator=(const TracerSaveFile&) = delete;

    // Opens the file before its first record; false (after the failure's records) when its
    // directory or the file cannot be made.
    bool Open();
    bool IsOpen() const { return fd_ >= 0; }
    // Adds one line or record of at most TRACER_LINE_LEN bytes in file order, or with `whole`
    // false a piece of the unit that the next whole add completes (a file's header before its
    // first record); false once the file has failed.
    bool Append(const char* data, uint32_t len, bool whole = true)
    {
        if (failed_) {
            return false;
        }
        std::memcpy(buf_ + len_, data, len);
        return Added(len, whole);
    }
    // Room for a whole line of at most TRACER_LINE_LEN bytes, built in place and then committed
    // with its length; NULL once the file has failed.
    char* Reserve() { return failed_ ? nullptr : buf_ + len_; }
    bool Commit(uint32_t len) { return Added(len, true); }
    // Writes what is gathered and closes the file; false when any of it could not be made or
    // written whole.
    bool Finish();

private:
    // Less than a batch is ever kept, so a unit of TRACER_LINE_LEN bytes always has room behind it.
    bool Added(uint32_t len, bool whole)
    {
        const uint64_t before = boundary_;
        len_ += len;
        if (whole) {
            boundary_ = end_ + len_;
        }
        return len_ < batch_ || WriteBatch(before);
    }
    bool WriteBatch(uint64_t boundaryBefore);
    bool WriteWhole(const char* data, uint32_t len);
    void Fail(int32_t err);

    TraceRecorderInfo info_;
    const char* saveTime_;
    int32_t fd_ = -1;
    bool failed_ = false;
    uint64_t end_ = 0;       // file size: what has landed
    uint64_t landed_ = 0;    // end of the last whole line or record that has landed
    uint64_t boundary_ = 0;  // end of the last whole line or record added
    uint32_t batch_ = kBatch;  // bytes up to the next batch boundary of the file
    uint32_t len_ = 0;
    char* buf_;  // kBufferSize bytes
};

#endif
