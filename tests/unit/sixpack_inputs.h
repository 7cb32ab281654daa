// Generated inputs for the method-0 tests, each shaped to reach one path of
// the compressor or the model.
#pragma once

#include <stdint.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace sixpack_inputs {

using Bytes = std::vector<uint8_t>;

inline Bytes of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Prose-like lines from a small vocabulary: plenty of matches, few bytes > 127.
inline Bytes text(size_t size, unsigned seed = 1) {
  std::mt19937 rng(seed);
  std::vector<std::string> words;
  for (int i = 0; i < 400; ++i) {
    std::string w;
    for (int n = 2 + static_cast<int>(rng() % 8); n > 0; --n)
      w += static_cast<char>('a' + rng() % 26);
    words.push_back(w);
  }
  Bytes out;
  size_t column = 0;
  while (out.size() < size) {
    const std::string& w = words[std::min(rng() % 400, rng() % 400)];
    if (column + w.size() > 70) {
      out.push_back('\n');
      column = 0;
    } else if (column > 0) {
      out.push_back(' ');
      ++column;
    }
    out.insert(out.end(), w.begin(), w.end());
    column += w.size();
  }
  out.resize(size);
  return out;
}

// Uniform bytes: almost only literals, most above 127.
inline Bytes random(size_t size, unsigned seed = 2) {
  std::mt19937 rng(seed);
  Bytes out(size);
  for (uint8_t& b : out) b = static_cast<uint8_t>(rng());
  return out;
}

// Records of a binary file: little-endian counters, flags and padding.
inline Bytes binary(size_t size, unsigned seed = 3) {
  std::mt19937 rng(seed);
  Bytes out;
  for (uint32_t record = 0; out.size() < size; ++record) {
    uint32_t value = record * 2654435761u;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    out.push_back(static_cast<uint8_t>(0x80 | (rng() % 4)));
    out.insert(out.end(), 3 + rng() % 6, 0xFF);
    out.push_back(static_cast<uint8_t>(record & 0x7F));
  }
  out.resize(size);
  return out;
}

// A sorted list of words, one per line: neighbours share leading letters.
inline Bytes word_list(size_t size, unsigned seed = 4) {
  std::mt19937 rng(seed);
  std::vector<std::string> words;
  size_t total = 0;
  while (total < size) {
    std::string w = "inter";
    for (int n = 2 + static_cast<int>(rng() % 7); n > 0; --n)
      w += static_cast<char>('a' + rng() % 26);
    total += w.size() + 1;
    words.push_back(w);
  }
  std::sort(words.begin(), words.end());
  Bytes out;
  for (const std::string& w : words) {
    out.insert(out.end(), w.begin(), w.end());
    out.push_back('\n');
  }
  out.resize(size);
  return out;
}

// `run` bytes of one value between stretches of text.
inline Bytes runs(size_t run, int count, unsigned seed = 5) {
  Bytes out;
  for (int i = 0; i < count; ++i) {
    Bytes t = text(300, seed + static_cast<unsigned>(i));
    out.insert(out.end(), t.begin(), t.end());
    out.insert(out.end(), run, static_cast<uint8_t>(i * 37));
  }
  return out;
}

}  // namespace sixpack_inputs
