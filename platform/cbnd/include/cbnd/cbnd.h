#ifndef CBND_CBND_H
#define CBND_CBND_H

// Bounds-checked memory and string functions with the argument order of C11 Annex K. Each returns
// 0 on success and non-zero on a violated bound; the printing functions return the character count
// on success and a negative value (sprintf_s: 0 or negative) on failure. On failure a destination
// string is left empty. None of them allocates, locks or touches errno, so they are safe in signal
// handlers (the printing and scanning ones excepted).

#include <stdarg.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int errno_t;
typedef size_t rsize_t;

#define CBND_RSIZE_MAX (0x7FFFFFFFUL)
#define CBND_EOK 0
#define CBND_EINVAL 22
#define CBND_ERANGE 34
#define CBND_EOVERLAP 54

errno_t memcpy_s(void* dest, rsize_t destMax, const void* src, rsize_t count);
errno_t memmove_s(void* dest, rsize_t destMax, const void* src, rsize_t count);
errno_t memset_s(void* dest, rsize_t destMax, int c, rsize_t count);
errno_t strcpy_s(char* dest, rsize_t destMax, const char* src);
errno_t strncpy_s(char* dest, rsize_t destMax, const char* src, rsize_t count);
errno_t strcat_s(char* dest, rsize_t destMax, const char* src);
errno_t strncat_s(char* dest, rsize_t destMax, const char* src, rsize_t count);

// Fails (negative) when the text needs destMax characters or more.
int sprintf_s(char* dest, rsize_t destMax, const char* format, ...) __attribute__((format(printf, 3, 4)));
int vsprintf_s(char* dest, rsize_t destMax, const char* format, va_list args);
// Writes at most `count` characters (callers pass destMax - 1); fails (-1) when the text is longer,
// leaving the truncated text in place.
int snprintf_s(char* dest, rsize_t destMax, rsize_t count, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int vsnprintf_s(char* dest, rsize_t destMax, rsize_t count, const char* format, va_list args);
// Truncates silently to destMax - 1 characters; returns the count written.
int snprintf_truncated_s(char* dest, rsize_t destMax, const char* format, ...) __attribute__((format(printf, 3, 4)));
int vsnprintf_truncated_s(char* dest, rsize_t destMax, const char* format, va_list args);
// Numeric conversions only: a format with %s, %c or %[ is refused (-1), since their buffer sizes
// cannot be checked here.
int sscanf_s(const char* buffer, const char* format, ...);

#ifdef __cplusplus
}
#endif

#endif
