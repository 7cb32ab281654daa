/*
 * Walks the format once, copying plain characters and expanding each conversion from the argument
 * list in order. All text passes through Output's put, which counts every character but stores
 * only those that fit, so one pass yields both the cut text and the full length.
 */
#include "common/text_format.h"

#include <string.h>

namespace {

struct Output {
  char* out;
  size_t size;
  size_t length;  // of the whole text, also past `size`

  void put(char c) {
    // Keeps the last byte for the NUL: with size 4, "hello" stores "hel" and length ends at 5.
    // With size 0 nothing is stored.
    if (length + 1 < size) out[length] = c;
    ++length;
  }
  void put_padded(const char* text, size_t n, size_t width, bool left) {
    size_t pad = width > n ? width - n : 0;
    if (!left)
      for (size_t i = 0; i < pad; ++i) put(' ');
    for (size_t i = 0; i < n; ++i) put(text[i]);
    if (left)
      for (size_t i = 0; i < pad; ++i) put(' ');
  }
};

// Digits of `value` in `base`, into the end of `buffer`; returns the first digit.
char* digits(unsigned long value, unsigned base, char* end) {
  char* p = end;
  // The test comes after the first digit so that 0 gives "0" and not an empty text.
  do {
    *--p = "0123456789abcdef"[value % base];
    value /= base;
  } while (value != 0);
  return p;
}

}  // namespace

size_t format_text_v(char* out, size_t size, const char* format, va_list args) {
  Output o = {out, size, 0};
  for (const char* f = format; *f != '\0'; ++f) {
    if (*f != '%') {
      o.put(*f);
      continue;
    }
    ++f;
    bool left = false;
    // Flag, width and length are taken in this order: "%-4ld" sets left, a width of 4 and is_long.
    while (*f == '-') {
      left = true;
      ++f;
    }
    size_t width = 0;
    while (*f >= '0' && *f <= '9') width = width * 10 + static_cast<size_t>(*f++ - '0');
    bool is_long = false;
    while (*f == 'l') {
      is_long = true;
      ++f;
    }
    // Room for the 20 digits of the largest 64-bit value, or for 19 and a sign; no NUL is needed,
    // as the length is passed along.
    char number[24];
    char* end = number + sizeof number;
    switch (*f) {
      case 's': {
        const char* text = va_arg(args, const char*);
        if (text == nullptr) text = "(null)";
        o.put_padded(text, strlen(text), width, left);
        break;
      }
      case 'c': {
        char c = static_cast<char>(va_arg(args, int));
        o.put_padded(&c, 1, width, left);
        break;
      }
      case 'd': {
        long v = is_long ? va_arg(args, long) : va_arg(args, int);
        // Negated as unsigned, because the lowest long has no positive counterpart and negating it
        // directly would overflow.
        unsigned long magnitude =
            v < 0 ? 0UL - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
        char* p = digits(magnitude, 10, end);
        if (v < 0) *--p = '-';
        o.put_padded(p, static_cast<size_t>(end - p), width, left);
        break;
      }
      case 'u':
      case 'x': {
        unsigned long v = is_long ? va_arg(args, unsigned long) : va_arg(args, unsigned);
        char* p = digits(v, *f == 'x' ? 16 : 10, end);
        o.put_padded(p, static_cast<size_t>(end - p), width, left);
        break;
      }
      case '%':
        o.put('%');
        break;
      default:  // not a conversion of this formatter: shown as written
        o.put('%');
        // A "%" that ends the format: stepping back lets the loop's own step land on the NUL again
        // and not run past it, so "50%" prints as written.
        if (*f == '\0')
          --f;
        else
          o.put(*f);
        break;
    }
  }
  // The NUL goes after the text if it fitted, else into the last byte; with size 0, out is not
  // touched and may be null.
  if (size > 0) out[o.length < size ? o.length : size - 1] = '\0';
  return o.length;
}

size_t format_text(char* out, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  size_t n = format_text_v(out, size, format, args);
  va_end(args);
  return n;
}
