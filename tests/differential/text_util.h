// Small text helpers of the harness: the hash of a byte string, the escaping
// that keeps any bytes on one line of a recording, and a seeded generator
// whose draws are the same on every platform and standard library.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

// 64-bit FNV-1a with a final mix, as 16 lowercase hex digits.
std::string hash_hex(const std::string& data);
std::string hash_hex(const uint8_t* data, size_t size);

// Printable ASCII stays, except the backslash; \n \r \t \\ and \xHH otherwise.
std::string escape(const std::string& text);
// The inverse of escape; false on a malformed escape.
bool unescape(const std::string& text, std::string* out);

// splitmix64: every draw is defined here, not by a library's distribution.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t next();
  // 0 .. n-1 (0 when n is 0).
  uint32_t below(uint32_t n) { return n == 0 ? 0 : static_cast<uint32_t>(next() % n); }
  // lo .. hi inclusive.
  int64_t range(int64_t lo, int64_t hi) {
    return lo + static_cast<int64_t>(next() % static_cast<uint64_t>(hi - lo + 1));
  }
  bool percent(uint32_t p) { return below(100) < p; }
  template <typename T>
  const T& pick(const std::vector<T>& items) {
    return items[below(static_cast<uint32_t>(items.size()))];
  }

 private:
  uint64_t state_;
};

// The seed of case `index` of kind `kind` ('S' or 'P') under the run's seed.
uint64_t case_seed(uint64_t seed, char kind, int index);
