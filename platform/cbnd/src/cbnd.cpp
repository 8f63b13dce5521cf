/*
 * Implements bounded copy, fill, print and scan functions on top of the standard C library.
 * Functions with a destination buffer test it through BadDest first and leave an unusable one
 * untouched. The string copy and concatenation forms meet in PutString, which measures and checks
 * before it copies, and the variadic printing forms forward to their va_list twins. No state is
 * kept between calls.
 */
#include "cbnd/cbnd.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// The upper limit also catches a negative length converted to rsize_t, and keeps lengths within
// what the printing functions can return as int.
bool BadDest(const void* dest, rsize_t destMax)
{
    return dest == nullptr || destMax == 0 || destMax > CBND_RSIZE_MAX;
}

// Treats both ranges as half-open, so adjacent blocks pass: 8 bytes at 100 and a block at 108 do
// not overlap. A zero length at the same address does not either.
bool Overlaps(const void* a, rsize_t aLen, const void* b, rsize_t bLen)
{
    auto pa = reinterpret_cast<uintptr_t>(a);
    auto pb = reinterpret_cast<uintptr_t>(b);
    return pa < pb + bLen && pb < pa + aLen;
}

// Returns max when no terminator lies within the first max bytes, and reads no further than that.
size_t BoundedLength(const char* s, size_t max)
{
    size_t n = 0;
    while (n < max && s[n] != '\0') {
        ++n;
    }
    return n;
}

// Appends at most `count` characters of src at dest[start]; shared by the copy and concatenation forms.
errno_t PutString(char* dest, rsize_t destMax, size_t start, const char* src, rsize_t count)
{
    if (src == nullptr) {
        dest[0] = '\0';
        return CBND_EINVAL;
    }
    size_t n = BoundedLength(src, count);
    // The >= keeps room for the terminator: with destMax 8 and start 5, two characters fit and
    // three fail. Failure empties the whole string, including text that was there before a
    // concatenation.
    if (start + n >= destMax) {
        dest[0] = '\0';
        return CBND_ERANGE;
    }
    if (Overlaps(dest, destMax, src, n + 1)) {
        dest[0] = '\0';
        return CBND_EOVERLAP;
    }
    std::memcpy(dest + start, src, n);
    dest[start + n] = '\0';
    return CBND_EOK;
}

}  // namespace

extern "C" {

errno_t memcpy_s(void* dest, rsize_t destMax, const void* src, rsize_t count)
{
    if (BadDest(dest, destMax)) {
        return CBND_EINVAL;
    }
    if (src == nullptr || count > destMax || Overlaps(dest, count, src, count)) {
        // The whole destination is zeroed, not just count bytes, so no stale data remains after a
        // failure.
        std::memset(dest, 0, destMax);
        return src == nullptr ? CBND_EINVAL : (count > destMax ? CBND_ERANGE : CBND_EOVERLAP);
    }
    if (count != 0) {
        std::memcpy(dest, src, count);
    }
    return CBND_EOK;
}

errno_t memmove_s(void* dest, rsize_t destMax, const void* src, rsize_t count)
{
    if (BadDest(dest, destMax)) {
        return CBND_EINVAL;
    }
    if (src == nullptr || count > destMax) {
        std::memset(dest, 0, destMax);
        return src == nullptr ? CBND_EINVAL : CBND_ERANGE;
    }
    if (count != 0) {
        std::memmove(dest, src, count);
    }
    return CBND_EOK;
}

errno_t memset_s(void* dest, rsize_t destMax, int c, rsize_t count)
{
    if (BadDest(dest, destMax)) {
        return CBND_EINVAL;
    }
    if (count > destMax) {
        // An oversized count still fills the buffer up to destMax before the error is returned.
        std::memset(dest, c, destMax);
        return CBND_ERANGE;
    }
    std::memset(dest, c, count);
    return CBND_EOK;
}

errno_t strcpy_s(char* dest, rsize_t destMax, const char* src)
{
    if (BadDest(dest, destMax)) {
        return CBND_EINVAL;
    }
    // With destMax as the count, a source that has no terminator within destMax bytes ends in
    // CBND_ERANGE.
    return PutString(dest, destMax, 0, src, destMax);
}

errno_t strncpy_s(char* dest, rsize_t destMax, const char* src, rsize_t count)
{
    if (BadDest(dest, destMax)) {
        return CBND_EINVAL;
    }
    return PutString(dest, destMax, 0, src, count);
}

errno_t strcat_s(char* dest, rsize_t destMax, const char* src)
{
    return strncat_s(dest, destMax, src, destMax);
}

errno_t strncat_s(char* dest, rsize_t destMax, const char* src, rsize_t count)
{
    if (BadDest(dest, destMax)) {
        return CBND_EINVAL;
    }
    size_t start = BoundedLength(dest, destMax);
    // No terminator within destMax means there is no valid string to append to.
    if (start == destMax) {
        dest[0] = '\0';
        return CBND_EINVAL;
    }
    return PutString(dest, destMax, start, src, count);
}

int vsprintf_s(char* dest, rsize_t destMax, const char* format, va_list args)
{
    if (BadDest(dest, destMax) || format == nullptr) {
        return -1;
    }
    int n = std::vsnprintf(dest, destMax, format, args);
    // vsnprintf returns the full length needed, so a result equal to destMax means the last
    // character was cut.
    if (n < 0 || static_cast<rsize_t>(n) >= destMax) {
        dest[0] = '\0';
        return -1;
    }
    return n;
}

int sprintf_s(char* dest, rsize_t destMax, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = vsprintf_s(dest, destMax, format, args);
    va_end(args);
    return n;
}

int vsnprintf_s(char* dest, rsize_t destMax, rsize_t count, const char* format, va_list args)
{
    if (BadDest(dest, destMax) || format == nullptr || count >= destMax) {
        if (!BadDest(dest, destMax)) {
            dest[0] = '\0';
        }
        return -1;
    }
    int n = std::vsnprintf(dest, count + 1, format, args);
    if (n < 0) {
        dest[0] = '\0';
        return -1;
    }
    // With count 4 and the text "abcdef", n is 6: "abcd" stays in dest and the result is -1.
    return static_cast<rsize_t>(n) > count ? -1 : n;
}

int snprintf_s(char* dest, rsize_t destMax, rsize_t count, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = vsnprintf_s(dest, destMax, count, format, args);
    va_end(args);
    return n;
}

int vsnprintf_truncated_s(char* dest, rsize_t destMax, const char* format, va_list args)
{
    if (BadDest(dest, destMax) || format == nullptr) {
        return -1;
    }
    int n = std::vsnprintf(dest, destMax, format, args);
    if (n < 0) {
        dest[0] = '\0';
        return -1;
    }
    // For destMax 8 and a 10-character text this returns 7, the characters actually stored.
    return static_cast<rsize_t>(n) >= destMax ? static_cast<int>(destMax - 1) : n;
}

int snprintf_truncated_s(char* dest, rsize_t destMax, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = vsnprintf_truncated_s(dest, destMax, format, args);
    va_end(args);
    return n;
}

int sscanf_s(const char* buffer, const char* format, ...)
{
    if (buffer == nullptr || format == nullptr) {
        return -1;
    }
    for (const char* p = std::strchr(format, '%'); p != nullptr; p = std::strchr(p + 1, '%')) {
        const char* conv = p + 1;
        if (*conv == '%') {
            // Resumes after the second percent sign, so that it is not taken as the start of a
            // conversion.
            p = conv;
            continue;
        }
        // Skips '*', width and length modifiers, so "%5s" and "%ls" are refused too. The explicit
        // '\0' test is needed because strchr also matches the terminator.
        while (*conv != '\0' && std::strchr("*0123456789hljztL", *conv) != nullptr) {
            ++conv;
        }
        if (*conv == 's' || *conv == 'c' || *conv == '[') {
            return -1;
        }
    }
    va_list args;
    va_start(args, format);
    int n = std::vsscanf(buffer, format, args);
    va_end(args);
    return n;
}

}
