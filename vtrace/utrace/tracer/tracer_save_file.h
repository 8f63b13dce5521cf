#ifndef VTRACE_UTRACE_TRACER_TRACER_SAVE_FILE_H
#define VTRACE_UTRACE_TRACER_TRACER_SAVE_FILE_H

// One object's file in a normal save, in the directory that the save's time string names. Whole
// lines and records are gathered into batches of up to 4 KiB, one write call each. A batch that
// does not land whole is cut off again, so the file ends after its last whole line or record; the
// file then takes nothing more and its save has failed, with an error record naming the object and
// the errno. Used under the tracer lock only.

#include "utrace/recorder/trace_recorder.h"

#include <cstdint>
#include <cstring>

class TracerSaveFile {
public:
    TracerSaveFile(const char* objName, const char* suffix, const char* saveTime);
    ~TracerSaveFile();
    TracerSaveFile(const TracerSaveFile&) = delete;
    TracerSaveFile& operator=(const TracerSaveFile&) = delete;

    // Opens the file before its first record; false (after the failure's records) when its
    // directory or the file cannot be made.
    bool Open();
    bool IsOpen() const { return fd_ >= 0; }
    // Adds whole lines or records in file order; false once the file has failed.
    bool Append(const char* data, uint32_t len)
    {
        if (failed_ || len_ + len > sizeof(buf_)) {
            return AppendAfterFlush(data, len);
        }
        std::memcpy(buf_ + len_, data, len);
        len_ += len;
        return true;
    }
    // Room for a whole line of at most `len` bytes (up to 4 KiB) at the end of the batch, to be
    // built in place and then committed with its length; NULL once the file has failed.
    char* Reserve(uint32_t len);
    void Commit(uint32_t len) { len_ += len; }
    // Writes what is gathered and closes the file; false when any of it could not be made or
    // written whole.
    bool Finish();

private:
    bool AppendAfterFlush(const char* data, uint32_t len);
    bool Flush();
    bool WriteWhole(const char* data, uint32_t len);
    void Fail(int32_t err);

    TraceRecorderInfo info_;
    const char* saveTime_;
    int32_t fd_ = -1;
    bool failed_ = false;
    uint64_t end_ = 0;  // file size after the last whole batch
    uint32_t len_ = 0;
    char buf_[4096];
};

#endif
