// The one progress line of `test`, `extract` and `pack` on a terminal: bytes
// done of the total, the member at work, the throughput; at most ten updates
// a second, on standard error, erased when done. Nothing of it when standard
// error is not a terminal or the command is quiet.
#pragma once

#include <stdint.h>

#include <chrono>
#include <string>

class ProgressLine {
 public:
  ProgressLine(bool quiet, uint64_t total);
  ~ProgressLine() { clear(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  bool enabled() const { return enabled_; }
  void set(uint64_t done, const std::string& item);
  // Erases the line (before other output, and at the end).
  void clear();

 private:
  bool enabled_;
  bool shown_ = false;
  uint64_t total_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_;
};

// "1.5 MiB" and the like.
std::string human_size(uint64_t bytes);
