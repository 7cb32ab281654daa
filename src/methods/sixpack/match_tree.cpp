#include "methods/sixpack/match_tree.h"

#include <string.h>

namespace {

constexpr uint32_t kSlotMask = kMatchTreeSlots - 1;
constexpr uint32_t kHashMask = (1u << kMatchTreeHashBits) - 1;

inline uint32_t hash_three(const uint8_t* p) {
  uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
               static_cast<uint32_t>(p[2]) << 16;
  return (v * 2654435761u) >> (32 - kMatchTreeHashBits) & kHashMask;
}

// Bytes from `from` on that a and b share, up to limit; reads no byte past it.
inline int common_length(const uint8_t* a, const uint8_t* b, int from, int limit) {
  int len = from;
  for (; len + 8 <= limit; len += 8) {
    uint64_t x, y;
    memcpy(&x, a + len, sizeof x);
    memcpy(&y, b + len, sizeof y);
    if (x != y) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
      return len + __builtin_ctzll(x ^ y) / 8;
#else
      return len + __builtin_clzll(x ^ y) / 8;
#endif
    }
  }
  while (len < limit && a[len] == b[len]) ++len;
  return len;
}

// Appends (length, distance) when it codes more bytes than the list's last.
inline int offer(SixpackMatch* found, int count, int length, uint32_t distance) {
  if (length > static_cast<int>(distance)) length = static_cast<int>(distance);
  if (length < kSixpackMinCopy || (count > 0 && length <= found[count - 1].length)) return count;
  found[count].length = static_cast<uint16_t>(length);
  found[count].distance = static_cast<uint16_t>(distance);
  return count + 1;
}

// A string that repeats at a distance shorter than itself (a run, or a short
// pattern over and over) can be copied only from a multiple of that distance,
// which the walk, stopped by the repeat, did not reach. Where the pattern ran
// at least that far before here, a multiple repeats as far as the pattern
// goes on (the `ahead` bytes the walk measured) without a look.
int offer_multiples(SixpackMatch* found, int count, const uint8_t* here, int limit, uint32_t period,
                    int ahead, uint32_t reach) {
  // How far before here the pattern ran: here[-k] == here[period - k].
  uint32_t behind = 0;
  while (behind < reach - period && behind < kSixpackMaxCopy &&
         here[-1 - static_cast<int>(behind)] ==
             here[static_cast<int>(period) - 1 - static_cast<int>(behind)])
    ++behind;
  for (uint32_t d = 2 * period; d <= reach; d += period) {
    int cap = static_cast<int>(d) < limit ? static_cast<int>(d) : limit;
    int len = d <= behind ? (ahead < cap ? ahead : cap) : common_length(here, here - d, 0, cap);
    count = offer(found, count, len, d);
    if (static_cast<int>(d) >= limit) break;
  }
  return count;
}

}  // namespace

void match_tree_init(SixpackMatchTree* tree, int max_walk) {
  memset(tree->head, 0, sizeof tree->head);
  memset(tree->child, 0, sizeof tree->child);
  tree->max_walk = max_walk;
}

int match_tree_insert(SixpackMatchTree* tree, const uint8_t* here, uint32_t position, int limit,
                      SixpackMatch* found) {
  const uint32_t key = hash_three(here);
  uint32_t candidate = tree->head[key];
  tree->head[key] = position;
  // The slots that the next smaller and the next larger string will fill.
  uint32_t* smaller = &tree->child[2 * (position & kSlotMask)];
  uint32_t* larger = smaller + 1;
  int smaller_len = 0, larger_len = 0;  // bytes those strings share with here
  int count = 0;
  uint32_t repeat = 0;  // the nearest distance that here overlaps as it repeats
  int repeat_len = 0;   // and how far it repeats there
  // Positions before the first are out of reach, and so is this one's own
  // slot while it is taken: nothing older than kSixpackMaxDistance is used.
  const uint32_t reach = position - kMatchTreeFirstPosition < kSixpackMaxDistance
                             ? position - kMatchTreeFirstPosition
                             : kSixpackMaxDistance;
  for (int walk = tree->max_walk;; --walk) {
    uint32_t distance = position - candidate;
    if (walk == 0 || distance == 0 || distance > reach) {
      *smaller = *larger = 0;
      break;
    }
    uint32_t* pair = &tree->child[2 * (candidate & kSlotMask)];
    const uint8_t* there = here - distance;
    int len =
        common_length(here, there, smaller_len < larger_len ? smaller_len : larger_len, limit);
    if (found != nullptr) count = offer(found, count, len, distance);
    if (len > static_cast<int>(distance) && repeat == 0) {
      repeat = distance;
      repeat_len = len;
    }
    if (len == limit) {
      // Equal as far as the tree orders: here takes the candidate's place.
      *smaller = pair[0];
      *larger = pair[1];
      break;
    }
    if (there[len] < here[len]) {
      *smaller = candidate;
      smaller = &pair[1];
      candidate = *smaller;
      smaller_len = len;
    } else {
      *larger = candidate;
      larger = &pair[0];
      candidate = *larger;
      larger_len = len;
    }
  }
  if (found != nullptr && repeat != 0)
    count = offer_multiples(found, count, here, limit, repeat, repeat_len, reach);
  return count;
}
