// A set of member numbers found by a key that the members themselves hold
// (a file's identity and name, an output name), in a few bytes a member:
// open addressing over the numbers alone, each key worked out again from
// its member when needed.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

// FNV-1a over bytes, for the keys' hashes.
inline uint64_t hash_bytes(uint64_t hash, const void* data, size_t size) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 0x100000001b3ull;
  return hash;
}
constexpr uint64_t kHashStart = 0xcbf29ce484222325ull;

// `HashOf(index)` gives the hash of a member's key.
template <typename HashOf>
class IndexTable {
 public:
  explicit IndexTable(HashOf hash_of) : hash_of_(hash_of) {}

  // The member held whose key `is_it(index)` says is the one hashed to
  // `hash`, or kNone.
  template <typename IsIt>
  uint32_t find(uint64_t hash, const IsIt& is_it) const {
    if (slots_.empty()) return kNone;
    for (size_t at = spread(hash) & mask();; at = (at + 1) & mask()) {
      uint32_t held = slots_[at];
      if (held == kEmpty) return kNone;
      if (is_it(held - 1)) return held - 1;
    }
  }
  void add(uint32_t index) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    place(hash_of_(index), index);
    ++count_;
  }

  static constexpr uint32_t kNone = UINT32_MAX;

 private:
  static constexpr uint32_t kEmpty = 0;  // slots hold index + 1

  size_t mask() const { return slots_.size() - 1; }
  static size_t spread(uint64_t hash) { return static_cast<size_t>(hash ^ (hash >> 31)); }
  void place(uint64_t hash, uint32_t index) {
    size_t at = spread(hash) & mask();
    while (slots_[at] != kEmpty) at = (at + 1) & mask();
    slots_[at] = index + 1;
  }
  void grow() {
    std::vector<uint32_t> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, kEmpty);
    for (uint32_t held : old)
      if (held != kEmpty) place(hash_of_(held - 1), held - 1);
  }

  HashOf hash_of_;
  std::vector<uint32_t> slots_;
  size_t count_ = 0;
};
