/*
 * Builds text in a caller's buffer without library calls or allocation. Every appended character
 * goes through AppendChar, which does the bounds check, so callers can chain appends and test ok
 * once at the end.
 */
#include "utils/trace_safe_text.h"

namespace {

void AppendChar(TraceSafeText* text, char c)
{
    if (!text->ok) {
        return;
    }
    // One byte is kept for the terminator: a buffer of size 4 takes three characters and refuses
    // the fourth.
    if (text->len + 1 >= text->size) {
        text->ok = false;
        return;
    }
    text->buf[text->len++] = c;
    text->buf[text->len] = '\0';
}

void AppendBase(TraceSafeText* text, uint64_t value, uint32_t base, uint32_t minDigits)
{
    static const char kDigits[] = "0123456789abcdef";
    char digits[64];
    uint32_t count = 0;
    // Digits come out lowest first and are written back in reverse; running the body at least once
    // makes 0 print as a digit. The value 7 with minDigits 3 gives 007.
    do {
        digits[count++] = kDigits[value % base];
        value /= base;
    } while (value != 0);
    for (uint32_t pad = count; pad < minDigits; ++pad) {
        AppendChar(text, '0');
    }
    while (count > 0) {
        AppendChar(text, digits[--count]);
    }
}

}  // namespace

void TraceSafeTextInit(TraceSafeText* text, char* buf, uint32_t size)
{
    text->buf = buf;
    text->size = size;
    text->len = 0;
    text->ok = buf != nullptr && size > 0;
    if (text->ok) {
        buf[0] = '\0';
    }
}

void TraceSafeAppendStr(TraceSafeText* text, const char* str)
{
    if (str == nullptr) {
        text->ok = false;
        return;
    }
    for (const char* p = str; *p != '\0' && text->ok; ++p) {
        AppendChar(text, *p);
    }
}

void TraceSafeAppendDec(TraceSafeText* text, uint64_t value, uint32_t minDigits)
{
    AppendBase(text, value, 10U, minDigits);
}

void TraceSafeAppendHex(TraceSafeText* text, uint64_t value, uint32_t minDigits)
{
    AppendBase(text, value, 16U, minDigits);
}

void TraceSafeAppendInt(TraceSafeText* text, int64_t value)
{
    if (value < 0) {
        AppendChar(text, '-');
        // Adding 1 before negating keeps the smallest int64_t from overflowing; for -5 this gives
        // 4 and then 5.
        TraceSafeAppendDec(text, static_cast<uint64_t>(-(value + 1)) + 1U, 1);
        return;
    }
    TraceSafeAppendDec(text, static_cast<uint64_t>(value), 1);
}
