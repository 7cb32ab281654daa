// Every copy a method-0 stream may use at a position: a binary tree of the
// window's strings (ordered by their bytes, the newest nearest the root) over
// the last 21,903 positions, so that one walk finds, for each length, the
// nearest earlier string that repeats at least that much.
#pragma once

#include <stdint.h>

#include "methods/sixpack/model.h"

// A copy the stream can code: `length` bytes from `distance` bytes back.
// Lists of them come with lengths and distances both rising, each the
// nearest distance for every length above the previous entry's.
struct SixpackMatch {
  uint16_t length;
  uint16_t distance;
};

// Entries a list can hold: one per length from 3 to 64.
constexpr int kSixpackMaxMatches = kSixpackMaxCopy - kSixpackMinCopy + 1;
// Farthest back a copy reaches: the largest gap plus the longest length.
constexpr uint32_t kSixpackMaxDistance = 21903;
// Largest gap (bytes between the copy's source end and the position).
constexpr uint32_t kSixpackMaxGap = kSixpackMaxDistance - kSixpackMaxCopy;

// Positions are numbers that grow by one per input byte; the tree keeps them
// modulo kMatchTreeSlots, and one that lies farther back than a copy reaches
// ends a walk.
constexpr uint32_t kMatchTreeSlots = 1u << 15;
constexpr int kMatchTreeHashBits = 16;

struct SixpackMatchTree {
  uint32_t head[1u << kMatchTreeHashBits];  // per key of three bytes: the newest position
  uint32_t child[2 * kMatchTreeSlots];      // per position: smaller, then larger strings
  int max_walk;                             // nodes a walk may visit
};

// The position the first input byte gets: far enough on that an empty head
// (0) lies out of reach.
constexpr uint32_t kMatchTreeFirstPosition = kMatchTreeSlots;

// An empty tree whose walks visit at most max_walk nodes.
void match_tree_init(SixpackMatchTree* tree, int max_walk);

// Enters the position whose bytes start at `here` (at least `limit` of them,
// 3 to 64, readable, and the kSixpackMaxDistance before it) and, when `found`
// is not null, lists into it the copies that start there, `limit` bytes at
// most; returns how many. A copy never reads its own output, so its length is
// at most its distance.
int match_tree_insert(SixpackMatchTree* tree, const uint8_t* here, uint32_t position, int limit,
                      SixpackMatch* found);
