#ifndef VTRACE_UTRACE_TRACER_TRACER_SAVE_FILE_H
#define VTRACE_UTRACE_TRACER_TRACER_SAVE_FILE_H

// One object's file in a normal save, in the directory that the save's time string names. Lines
// and records are gathered into batches of at least 128 KiB, one write call each, and every batch
// ends with the line or record that took it past 128 KiB: whatever ends the process between two
// writes, even SIGKILL, the file ends after a whole line or record. Such writes end inside a page,
// which costs the kernel more per call than writes of whole pages; at 128 KiB they cost no more
// per byte than 64 KiB writes of whole pages, about half as much as 4 KiB writes. An object's file
// takes one or two batches.
// The file is made at the first write, and a signal handler removes it while no byte of it has
// landed (TracerSaveFileStopSafe), so a save cut short leaves no empty file.
// When a batch does not land whole, the file is cut back to the end of its last whole line or
// record that did land (a file this save made and cut back to nothing is removed); the file then
// takes nothing more and its save has failed, with an error record naming the object and the
// errno. Used under the tracer lock only, one file at a time: they all gather into one batch
// buffer, kept off the stack of the saving thread.

#include "utrace/recorder/trace_recorder.h"
#include "utrace/tracer/tracer_schedule.h"

#include <cstdint>
#include <cstring>

class TracerSaveFile {
public:
    static constexpr uint32_t kBatch = 128U * 1024U;
    // A batch and the line or record that completes it.
    static constexpr uint32_t kBufferSize = kBatch + TRACER_LINE_LEN;
    // Every line or record is at least a record head long, so a batch holds at most this many.
    static constexpr uint32_t kMaxUnits = kBatch / sizeof(RbMsgHead) + 1U;

    TracerSaveFile(const char* objName, const char* suffix, const char* saveTime);
    ~TracerSaveFile();
    TracerSaveFile(const TracerSaveFile&) = delete;
    TracerSaveFile& operator=(const TracerSaveFile&) = delete;

    // Readies the file before its first record: the save's directory; false (after the failure's
    // records) when it cannot be made.
    bool Start();
    bool Started() const { return started_; }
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
    // A unit too large for the buffer (a header of more fields than a batch holds) is written in
    // parts.
    bool Added(uint32_t len, bool whole)
    {
        len_ += len;
        if (whole) {
            units_[unitCount_++] = len_;
        }
        return len_ < kBatch || WriteOut();
    }
    bool WriteOut();
    bool Create();
    // After the first write into a file this save made: false when a signal handler has removed it
    // meanwhile.
    bool StillThere();
    bool WriteWhole(const char* data, uint32_t len);
    uint64_t WholeWithin(uint64_t size) const;
    void CutBack(uint64_t size);
    void Fail(int32_t err);

    TraceRecorderInfo info_;
    const char* saveTime_;
    const TraceDirInfo* dir_ = nullptr;
    int32_t fd_ = -1;
    bool started_ = false;
    bool failed_ = false;
    bool made_ = false;      // this save made the file: it was empty when opened
    bool unwritten_ = false;  // made and published to the signal handlers, not yet written
    uint64_t end_ = 0;       // file size: what has landed
    uint64_t landed_ = 0;    // end of the last whole line or record that has landed
    uint32_t len_ = 0;
    uint32_t unitCount_ = 0;
    char* buf_;         // kBufferSize bytes
    uint32_t* units_;   // kMaxUnits ends of the whole units in buf_, in order
};

// For the handlers of the signals that end the process, async-signal-safe. Stop: no write of a
// normal save starts any more, one in progress on another thread is waited for (a second at most),
// and the file a normal save has made and not yet written a byte to is removed. Resume: where the
// process goes on after the handler, normal saves write again.
void TracerSaveFileStopSafe(void);
void TracerSaveFileResumeSafe(void);
// In a forked child: the parent's handler may have stopped the writes; the child's are its own.
void TracerSaveFileForkChild(void);

#endif
