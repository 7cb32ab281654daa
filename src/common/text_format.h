// A small formatter for the console texts: %s, %c, %d, %u, %x with an
// optional "-" flag, a width and an "l" length, and %%. It keeps the C
// library's full printf (floating point and all) out of the program.
#pragma once

#include <stdarg.h>
#include <stddef.h>

// Like vsnprintf for the conversions above: writes at most `size` bytes, the
// NUL included, and returns the length of the whole text.
size_t format_text_v(char* out, size_t size, const char* format, va_list args);
size_t format_text(char* out, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
