// A plain, step-by-step rendering of the method-0 rules: the tree with one
// full upward pass per exchange, and the compressor with modulo arithmetic and
// byte-by-byte matching. The optimised codec must agree with it bit for bit;
// it also reports which rare paths an input went through.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace sixpack_reference {

struct Model {
  int16_t parent[1258];
  int16_t weight[1258];
  int16_t left[629];
  int16_t right[629];
  // What the adaptations went through.
  int halvings = 0;
  int root_jumps_over_2000 = 0;  // a pass that took the root from below to above 2000

  void init();
  int other_child(int p, int n) const;
  // Sums the weights up from a and its sibling b to the root, halving at 2000.
  void propagate(int a, int b);
  // One symbol's count up by one, then the exchanges up the tree.
  void adapt(int s);
  int depth_of(int s) const;
  // Bits of s, root's branch first.
  std::vector<int> code_of(int s) const;
};

struct Trace {
  bool binary_input = false;
  bool word_list_at_start = false;
  long word_list_ended_at = -1;  // bytes read when the mode ended; -1: never
  int halvings = 0;
  int root_jumps_over_2000 = 0;
  long copies = 0;
  long literals = 0;
};

// The method-0 stream of `input`; `trace` (optional) tells which paths it took.
std::vector<uint8_t> compress(const std::vector<uint8_t>& input, Trace* trace = nullptr);

// Decodes a whole stream; `complete` false when it ends before the end symbol.
struct Decoded {
  std::vector<uint8_t> bytes;
  bool complete = false;
  long symbols = 0;  // symbols decoded, the end symbol included
  int halvings = 0;
  int root_jumps_over_2000 = 0;
};

Decoded decode(const std::vector<uint8_t>& stream);

}  // namespace sixpack_reference
