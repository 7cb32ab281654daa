// A console for the decoders that the CLI runs: what they say is kept (the
// reason a member failed), their progress marks never reach the output.
#pragma once

#include <stdint.h>

#include <atomic>
#include <string>

#include "common/console.h"

class CapturedConsole {
 public:
  CapturedConsole();
  CapturedConsole(const CapturedConsole&) = delete;
  CapturedConsole& operator=(const CapturedConsole&) = delete;

  const Console* console() const { return &console_; }
  // The decoder's own reason: its first line, without "Error: " and blanks.
  std::string reason() const;

 private:
  static void write(void* context, int stream, const char* text, size_t length);
  static void flush(void* context);
  static void progress(void* context, int32_t done, int32_t total);

  Console console_;
  std::string text_;
};
