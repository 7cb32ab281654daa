/*
 * Writes method 3 streams bit by bit, so that a few copy codes stand for a large output, and adds
 * text, console and directory helpers for the same tests. A stream opens with the output size, P
 * and L; then each item starts with a flag, 1 for a literal and 0 for a copy.
 */
#include "support/fault_members.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>

#include "support/bit_writer.h"
#include "support/dir_state.h"

MemberRecord zeros_member(const std::string& name, uint32_t size) {
  // The largest length that fits the 8-bit field: a size of 600 becomes copies of 255, 255 and 90.
  constexpr uint32_t kLongestCopy = 255;
  BitWriter w;
  w.put(size, 32).put(8, 8).put(8, 8);  // N, P, L
  for (uint32_t left = size; left > 0;) {
    uint32_t n = left < kLongestCopy ? left : kLongestCopy;
    w.put(0, 1).put(0, 8).put(n, 8);  // copy flag, position 0, length
    left -= n;
  }
  return encoded_member(name, 3, w.bytes(), std::string(size, '\0'));
}

MemberRecord large_window_member(const std::string& name, uint32_t size) {
  constexpr uint32_t kLongestCopy = (1u << 15) - 1;
  BitWriter w;
  w.put(size, 32).put(15, 8).put(15, 8);  // N, P, L
  w.put(1, 1).put('x', 8);                // a literal
  // The literal already supplied one byte. The subtraction is unsigned, so size must be at least
  // 1.
  for (uint32_t left = size - 1; left > 0;) {
    uint32_t n = left < kLongestCopy ? left : kLongestCopy;
    w.put(0, 1).put(0, 15).put(n, 15);  // copy flag, position 0, length
    left -= n;
  }
  MemberRecord m = encoded_member(name, 3, w.bytes(), "");
  m.check_content = 0;
  return m;
}

std::string compressible_text(size_t size) {
  std::string text;
  while (text.size() < size) text += "all work and no play\n";
  text.resize(size);
  return text;
}

std::string without_progress(const std::string& out) {
  // Needs the bracketed numbers right after the carriage return, so "\r           Extracting"
  // lines stay.
  static const std::regex mark("\r\\[[0-9 ]+/[0-9 ]+\\]");
  return std::regex_replace(out, mark, "");
}

void clear_directory(const TempDir& dir) {
  for (const auto& [name, entry] : dir_state(dir.path())) {
    std::string path = dir.path(name);
    if (entry.type == 'd') {
      // rmdir takes only an empty directory, so the files inside go first.
      for (const auto& inner : dir_state(path)) unlink((path + "/" + inner.first).c_str());
      rmdir(path.c_str());
    } else {
      unlink(path.c_str());
    }
  }
}
