#ifndef VTRACE_UTILS_TRACE_SAFE_TEXT_H
#define VTRACE_UTILS_TRACE_SAFE_TEXT_H

// Text building for signal handlers, where the printf family is not allowed: appends strings and
// zero-padded decimals into a caller's buffer, never past its end. Once something does not fit,
// `ok` stays false and the buffer keeps what fitted, terminated.

#include <stdint.h>

struct TraceSafeText {
    char* buf;
    uint32_t size;
    uint32_t len;
    bool ok;
};

void TraceSafeTextInit(TraceSafeText* text, char* buf, uint32_t size);
void TraceSafeAppendStr(TraceSafeText* text, const char* str);
// At least `minDigits` digits, zero-padded on the left.
void TraceSafeAppendDec(TraceSafeText* text, uint64_t value, uint32_t minDigits);
void TraceSafeAppendInt(TraceSafeText* text, int64_t value);
// Lower-case hexadecimal, at least `minDigits` digits, zero-padded, without a prefix.
void TraceSafeAppendHex(TraceSafeText* text, uint64_t value, uint32_t minDigits);

#endif
