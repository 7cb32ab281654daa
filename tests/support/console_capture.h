// Captures console output (and feeds key presses) for in-process tests.
#pragma once

#include <string>

#include "common/console.h"

class ConsoleCapture {
 public:
  // `keys`: the key presses to answer questions with, one byte each; past
  // their end every read answers like the end of input.
  explicit ConsoleCapture(std::string keys = "");
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  // What the code under test prints through. Progress marks arrive as text.
  const Console* console() const { return &console_; }
  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }
  // Output as it stood at each flush, to test what is flushed when.
  int flushes() const { return flushes_; }
  void clear() {
    out_.clear();
    err_.clear();
  }

 private:
  static void write(void* context, int stream, const char* text, size_t length);
  static void flush(void* context);
  static int read_key(void* context);

  Console console_;
  std::string keys_;
  size_t next_key_ = 0;
  std::string out_;
  std::string err_;
  int flushes_ = 0;
};
