#include "sfx/console_line.h"

#include <signal.h>
#include <stdio.h>
#include <string.h>

namespace {

// Whether the last byte handed to standard output is not a newline, and
// whether the terminal shows an unfinished line.
volatile sig_atomic_t line_handed_open = 0;
volatile sig_atomic_t screen_line_open = 0;

}  // namespace

void console_line_write(void*, int stream, const char* text, size_t length) {
  if (stream == 2) {
    fwrite(text, 1, length, stderr);
    return;
  }
  fwrite(text, 1, length, stdout);
  if (length == 0) return;
  // At a terminal standard output is line-buffered: all up to the last newline is out.
  if (memchr(text, '\n', length) != nullptr) screen_line_open = 0;
  line_handed_open = text[length - 1] != '\n';
}

void console_line_flush(void*) {
  // A signal may come the moment the text shows, before fflush returns: the
  // line counts as open from before the write.
  if (line_handed_open) screen_line_open = 1;
  fflush(stdout);
  screen_line_open = line_handed_open;
}

bool console_line_open() { return screen_line_open != 0; }
