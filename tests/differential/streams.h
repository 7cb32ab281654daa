// Streams of the methods that have no encoder in the system (3 to 6), built
// token by token while the decoder's window or history is followed, so that
// the bytes they decode to are known. In the odd mode some tokens are drawn
// at random (copies from any window position, any length, indexes of any
// history entry): the stream is still well formed, and `content` says what
// it decodes to.
#pragma once

#include <stdint.h>

#include <vector>

#include "text_util.h"

using ByteVector = std::vector<uint8_t>;

struct BuiltStream {
  ByteVector stream;
  ByteVector content;  // what the stream decodes to
};

// Method 3 (P 0..15, L 0..15) or 6 (P 9..15, L 0..15).
BuiltStream window_stream(int method, const ByteVector& input, int p, int l, Rng* odd);
// Method 4 or 5, K 0..15.
BuiltStream history_stream(int method, const ByteVector& input, int k, Rng* odd);
