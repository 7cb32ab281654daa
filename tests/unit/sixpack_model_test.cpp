#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <vector>

#include "methods/sixpack/decode_tree.h"
#include "methods/sixpack/decoder.h"
#include "methods/sixpack/model.h"
#include "methods/sixpack/slot_tree.h"
#include "methods/testing.h"
#include "reference/method_forms.h"
#include "reference/sixpack_reference.h"

namespace {

// The decoder's bit reader one bit at a time, as the plain rendering takes its bits.
int sixpack_get_bit(SixpackBitReader* reader) { return sixpack_get_bits(reader, 1); }

// The n bits of code, most significant first, as encode_symbol hands them.
void append_bits(std::vector<int>* bits, uint32_t code, int n) {
  for (int k = n - 1; k >= 0; --k) bits->push_back((code >> k) & 1);
}

// A model with its own arrays, initialised.
struct Model {
  SixpackModel m;
  Model() {
    EXPECT_TRUE(sixpack_model_allocate(&m));
    init_sixpack_model(&m);
  }
  ~Model() { sixpack_model_release(&m); }
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  int depth(int symbol) const {
    int d = 0;
    for (int a = symbol + kSixpackFirstLeaf; a != kSixpackRoot; a = m.parent[a]) ++d;
    return d;
  }
  std::vector<int> code(int symbol) {
    std::vector<int> bits;
    // encode_symbol adapts; a copy of the arrays is not needed for a fresh model.
    encode_symbol(
        &m, [&bits](uint32_t code, int n) { append_bits(&bits, code, n); }, symbol);
    return bits;
  }
};

// Equal trees: the four arrays over the entries that are used.
::testing::AssertionResult same_tree(const SixpackModel& a, const sixpack_reference::Model& r) {
  if (memcmp(a.parent + 2, r.parent + 2, 1256 * sizeof(int16_t)) != 0)
    return ::testing::AssertionFailure() << "parent differs";
  if (memcmp(a.weight + 1, r.weight + 1, 1257 * sizeof(int16_t)) != 0)
    return ::testing::AssertionFailure() << "weight differs";
  if (memcmp(a.left_child + 1, r.left + 1, 628 * sizeof(int16_t)) != 0 ||
      memcmp(a.right_child + 1, r.right + 1, 628 * sizeof(int16_t)) != 0)
    return ::testing::AssertionFailure() << "children differ";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult same_tree(const SixpackModel& a, const SixpackModel& b) {
  if (memcmp(a.parent + 2, b.parent + 2, 1256 * sizeof(int16_t)) != 0 ||
      memcmp(a.weight + 1, b.weight + 1, 1257 * sizeof(int16_t)) != 0 ||
      memcmp(a.left_child + 1, b.left_child + 1, 628 * sizeof(int16_t)) != 0 ||
      memcmp(a.right_child + 1, b.right_child + 1, 628 * sizeof(int16_t)) != 0)
    return ::testing::AssertionFailure() << "trees differ";
  return ::testing::AssertionSuccess();
}

// The decoder's table follows its tree: for every eight bits, the slots that
// the walk from the root passes through and where it ends; the spare slot's
// neighbour still weighs nothing.
::testing::AssertionResult table_follows_tree(const SixpackDecodeTree& t) {
  if (t.weight[kSixpackPastLeafSlot + 1] != 0)
    return ::testing::AssertionFailure() << "the spare sibling gained weight";
  for (int p = 0; p < kSixpackTableEntries; ++p) {
    int n = kSixpackRoot, depth = 0;
    for (; depth < kSixpackTableLevels && n <= kSixpackLastInner; ++depth) {
      int slot = 2 * n + ((p >> (kSixpackTableLevels - 1 - depth)) & 1);
      if (t.path[p][depth] != slot)
        return ::testing::AssertionFailure() << "bits " << p << ", level " << depth + 1;
      n = t.node[slot];
    }
    for (int k = depth; k < kSixpackTableLevels; ++k)
      if (t.path[p][k] != kSixpackPastLeafSlot)
        return ::testing::AssertionFailure() << "bits " << p << ", below the leaf";
    int end = (n << kSixpackEndNodeShift) | depth;
    if (depth == 1) end |= kSixpackEndSlow;
    if (t.end[p] != end) return ::testing::AssertionFailure() << "bits " << p << ", end";
  }
  return ::testing::AssertionSuccess();
}

TEST(SixpackModelInit, NineAndTenBitCodes) {
  Model model;
  for (int s = 0; s < kSixpackSymbols; ++s) EXPECT_EQ(model.depth(s), s <= 394 ? 9 : 10) << s;
}

TEST(SixpackModelInit, EndSymbolCode) {
  Model model;
  EXPECT_EQ(model.code(kSixpackEndSymbol), (std::vector<int>{1, 0, 1, 1, 1, 0, 1, 0, 1}));
}

TEST(SixpackModelInit, CopyRanges) {
  Model model;
  const int16_t base[] = {0, 16, 80, 336, 1360, 5456};
  const int16_t limit[] = {15, 79, 335, 1359, 5455, 21839};
  for (int r = 0; r < kSixpackRanges; ++r) {
    EXPECT_EQ(model.m.range_base[r], base[r]) << r;
    EXPECT_EQ(model.m.range_limit[r], limit[r]) << r;
  }
  EXPECT_EQ(model.m.max_gap, 21839);
  EXPECT_EQ(model.m.ring_size, 21903);
}

struct FirstAdaptation {
  const char* name;
  std::vector<int> symbols;
  int16_t root_weight;
  int last_depth;  // of the last symbol afterwards
};
void PrintTo(const FirstAdaptation& c, std::ostream* os) { *os << c.name; }

class SixpackFirstAdaptation : public ::testing::TestWithParam<FirstAdaptation> {};

TEST_P(SixpackFirstAdaptation, RootWeightAndDepth) {
  const FirstAdaptation& c = GetParam();
  Model model;
  for (int s : c.symbols) adapt_model(&model.m, s);
  EXPECT_EQ(model.m.weight[kSixpackRoot], c.root_weight);
  EXPECT_EQ(model.depth(c.symbols.back()), c.last_depth);
}

INSTANTIATE_TEST_SUITE_P(Cases, SixpackFirstAdaptation,
                         ::testing::Values(FirstAdaptation{"first_literal", {0}, 11, 5},
                                           FirstAdaptation{"last_nine_bit", {394}, 11, 5},
                                           FirstAdaptation{"end_symbol", {256}, 11, 5},
                                           FirstAdaptation{"first_ten_bit", {395}, 12, 5},
                                           FirstAdaptation{"last_symbol", {628}, 12, 5},
                                           FirstAdaptation{"literal_twice", {0, 0}, 12, 3}),
                         [](const ::testing::TestParamInfo<FirstAdaptation>& p) {
                           return p.param.name;
                         });

// Packs bits, first bit at the top of each byte.
struct BitPacker {
  std::vector<uint8_t> bytes;
  int used = 8;
  void put(int bit) {
    if (used == 8) {
      bytes.push_back(0);
      used = 0;
    }
    bytes.back() = static_cast<uint8_t>(bytes.back() | (bit << (7 - used)));
    ++used;
  }
};

// Symbol sequences that drive the tree through its rare rules.
struct SymbolRun {
  const char* name;
  std::vector<int> (*make)();
  bool halves;      // the root ends a pass on 2000 at least once
  bool jumps_2000;  // a pass takes the root from below 2000 to above it
};
void PrintTo(const SymbolRun& c, std::ostream* os) { *os << c.name; }

std::vector<int> uniform_symbols() {
  std::mt19937 rng(7);
  std::vector<int> s(12000);
  for (int& x : s) x = static_cast<int>(rng() % kSixpackSymbols);
  return s;
}

// Few symbols very often, many rarely: deep codes and frequent exchanges.
std::vector<int> skewed_symbols() {
  std::mt19937 rng(8);
  std::geometric_distribution<int> pick(0.05);
  std::vector<int> s(20000);
  for (int& x : s) x = pick(rng) % kSixpackSymbols;
  return s;
}

// One symbol until its leaf is a child of the root and the root stands still,
// then others: the next pass adds the whole difference at once.
std::vector<int> one_symbol_then_others() {
  std::vector<int> s(4000, 318);
  for (int i = 0; i < 300; ++i) s.push_back(i % 40);
  return s;
}

// Weights past 32767 wrap negative; comparisons stay signed.
std::vector<int> weights_wrap() {
  std::vector<int> s(70000, 65);
  for (int i = 0; i < 3000; ++i) s.push_back((i * 7) % 300);
  return s;
}

// One symbol until its leaf is a child of the root, then a few others until
// a node below the root's other child outweighs it: the leaf moves down again.
std::vector<int> root_child_moves_down() {
  std::vector<int> s(600, 97);
  std::mt19937 rng(9);
  for (int i = 0; i < 3000; ++i) s.push_back(static_cast<int>(rng() % 6));
  return s;
}

class SixpackModelRules : public ::testing::TestWithParam<SymbolRun> {};

TEST_P(SixpackModelRules, MatchesStepByStepRendering) {
  const SymbolRun& c = GetParam();
  Model model;
  sixpack_reference::Model reference;
  reference.init();
  std::vector<int> symbols = c.make();
  for (size_t i = 0; i < symbols.size(); ++i) {
    adapt_model(&model.m, symbols[i]);
    reference.adapt(symbols[i]);
    ASSERT_TRUE(same_tree(model.m, reference)) << "after symbol " << i;
  }
  EXPECT_EQ(reference.halvings > 0, c.halves);
  EXPECT_EQ(reference.root_jumps_over_2000 > 0, c.jumps_2000);
}

// The compressor's layout of the tree: the same bits for every symbol and the
// same tree after it.
TEST_P(SixpackModelRules, SlotTreeMatchesStepByStep) {
  const SymbolRun& c = GetParam();
  SixpackSlotTree tree;
  slot_tree_init(&tree);
  Model exported;
  sixpack_reference::Model reference;
  reference.init();
  std::vector<int> symbols = c.make();
  for (size_t i = 0; i < symbols.size(); ++i) {
    std::vector<int> bits;
    slot_tree_encode(
        &tree, [&bits](uint32_t code, int n) { append_bits(&bits, code, n); }, symbols[i]);
    ASSERT_EQ(bits, reference.code_of(symbols[i])) << "symbol " << i;
    reference.adapt(symbols[i]);
    slot_tree_export(&tree, &exported.m);
    ASSERT_TRUE(same_tree(exported.m, reference)) << "after symbol " << i;
  }
  EXPECT_EQ(reference.halvings > 0, c.halves);
}

// Reads `symbols` back from `packer`'s bits with `tree`, adapting
// `reference` beside it: after each symbol the decoder's tree is the
// reference's, and its table still follows it.
void decode_alongside(SixpackDecodeTree* tree, const BitPacker& packer,
                      const std::vector<int>& symbols, sixpack_reference::Model* reference) {
  MemoryInStream in;
  memory_in_init(&in, packer.bytes.data(), packer.bytes.size());
  SixpackBitReader reader;
  sixpack_reader_init(&reader, &in.in);
  Model exported;
  for (size_t i = 0; i < symbols.size(); ++i) {
    ASSERT_EQ(sixpack_decode_symbol(tree, &reader), symbols[i]) << "symbol " << i;
    reference->adapt(symbols[i]);
    decode_tree_export(tree, &exported.m);
    ASSERT_TRUE(same_tree(exported.m, *reference)) << "after symbol " << i;
    ASSERT_TRUE(table_follows_tree(*tree)) << "after symbol " << i;
  }
  EXPECT_FALSE(sixpack_reader_overrun(&reader));
}

// The decoder's layout of the tree: each symbol read back from its code, the
// same tree after it, and the table still following the tree.
TEST_P(SixpackModelRules, DecodeTreeMatchesStepByStep) {
  const SymbolRun& c = GetParam();
  sixpack_reference::Model reference;
  reference.init();
  std::vector<int> symbols = c.make();
  BitPacker packer;
  for (int s : symbols) {
    for (int bit : reference.code_of(s)) packer.put(bit);
    reference.adapt(s);
  }
  SixpackDecodeTree tree;
  decode_tree_init(&tree);
  reference.init();
  decode_alongside(&tree, packer, symbols, &reference);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SixpackModelRules,
    ::testing::Values(SymbolRun{"uniform", uniform_symbols, true, false},
                      SymbolRun{"skewed", skewed_symbols, true, false},
                      SymbolRun{"one_symbol_then_others", one_symbol_then_others, false, true},
                      SymbolRun{"weights_wrap", weights_wrap, false, true},
                      SymbolRun{"root_child_moves_down", root_child_moves_down, true, false}),
    [](const ::testing::TestParamInfo<SymbolRun>& p) { return p.param.name; });

// A tree grown into one long branch, the leaf of symbol i - 1 under inner node
// i, which the stream of a real input hardly reaches: codes of every length up
// to 628 bits, through the decoder's table, its walk past it, and its
// step-by-step path past 32 levels, with exchanges at every depth.
TEST(SixpackDecodeTreeDeep, CodesOfEveryLengthMatchThePlainModel) {
  sixpack_reference::Model reference;
  reference.init();
  for (int i = kSixpackRoot; i <= kSixpackLastInner; ++i) {
    reference.left[i] = static_cast<int16_t>(kSixpackLastInner + i);
    reference.right[i] = static_cast<int16_t>(i < kSixpackLastInner ? i + 1 : kSixpackLastNode);
    reference.parent[reference.left[i]] = reference.parent[reference.right[i]] =
        static_cast<int16_t>(i);
  }
  for (int n = kSixpackFirstLeaf; n <= kSixpackLastNode; ++n) reference.weight[n] = 1;
  for (int i = kSixpackLastInner; i >= kSixpackRoot; --i)
    reference.weight[i] = static_cast<int16_t>(reference.weight[reference.left[i]] +
                                               reference.weight[reference.right[i]]);
  const sixpack_reference::Model start = reference;

  std::mt19937 rng(12);
  std::vector<int> symbols(3000);
  for (int& x : symbols) x = static_cast<int>(rng() % kSixpackSymbols);
  BitPacker packer;
  int deepest = 0;
  for (int s : symbols) {
    std::vector<int> code = reference.code_of(s);
    deepest = std::max(deepest, static_cast<int>(code.size()));
    for (int bit : code) packer.put(bit);
    reference.adapt(s);
  }
  EXPECT_GT(deepest, 300);
  EXPECT_GT(reference.halvings, 0);

  Model imported;
  memcpy(imported.m.parent, start.parent, sizeof start.parent);
  memcpy(imported.m.weight, start.weight, sizeof start.weight);
  memcpy(imported.m.left_child, start.left, sizeof start.left);
  memcpy(imported.m.right_child, start.right, sizeof start.right);
  SixpackDecodeTree tree;
  decode_tree_import(&tree, &imported.m);
  ASSERT_TRUE(table_follows_tree(tree));
  reference = start;
  decode_alongside(&tree, packer, symbols, &reference);
}

// The compressor's side and both decoding walks, symbol by symbol on one
// stream, hold the same tree after every symbol.
TEST(SixpackModelSideBySide, EncoderAndDecodersHoldEqualTrees) {
  std::mt19937 rng(11);
  std::geometric_distribution<int> pick(0.02);
  std::vector<int> symbols;
  for (int i = 0; i < 9000; ++i) symbols.push_back(pick(rng) % kSixpackSymbols);
  symbols.push_back(kSixpackEndSymbol);

  // The stream: each symbol's code, and after a copy its extra bits.
  BitPacker packer;
  std::vector<int> extra(symbols.size(), 0);
  {
    Model writer;
    for (size_t i = 0; i < symbols.size(); ++i) {
      encode_symbol(
          &writer.m,
          [&packer](uint32_t code, int n) {
            for (int k = n - 1; k >= 0; --k) packer.put((code >> k) & 1);
          },
          symbols[i]);
      if (symbols[i] > kSixpackEndSymbol) {
        int bits = range_bits[(symbols[i] - kSixpackFirstCopy) / kSixpackLengthsPerRange];
        extra[i] = static_cast<int>(rng() % (1u << bits));
        for (int k = 0; k < bits; ++k) packer.put((extra[i] >> k) & 1);
      }
    }
  }

  Model encoder, plain, fast_exported;
  SixpackDecodeTree fast;
  decode_tree_init(&fast);
  sixpack_reference::Model reference;  // tells which paths the run took
  reference.init();
  int deepest = 0;
  MemoryInStream fast_in, plain_in;
  memory_in_init(&fast_in, packer.bytes.data(), packer.bytes.size());
  memory_in_init(&plain_in, packer.bytes.data(), packer.bytes.size());
  SixpackBitReader fast_reader, plain_reader;
  sixpack_reader_init(&fast_reader, &fast_in.in);
  sixpack_reader_init(&plain_reader, &plain_in.in);
  for (size_t i = 0; i < symbols.size(); ++i) {
    deepest = std::max(deepest, reference.depth_of(symbols[i]));
    reference.adapt(symbols[i]);
    encode_symbol(
        &encoder.m, [](uint32_t, int) {}, symbols[i]);
    ASSERT_EQ(sixpack_decode_symbol(&fast, &fast_reader), symbols[i]) << i;
    ASSERT_EQ(decode_symbol(&plain.m, [&plain_reader] { return sixpack_get_bit(&plain_reader); }),
              symbols[i])
        << i;
    if (symbols[i] > kSixpackEndSymbol) {
      int bits = range_bits[(symbols[i] - kSixpackFirstCopy) / kSixpackLengthsPerRange];
      ASSERT_EQ(sixpack_get_bits(&fast_reader, bits), extra[i]) << i;
      ASSERT_EQ(sixpack_get_bits(&plain_reader, bits), extra[i]) << i;
    }
    decode_tree_export(&fast, &fast_exported.m);
    ASSERT_TRUE(same_tree(encoder.m, fast_exported.m)) << "decoder's tree, after symbol " << i;
    ASSERT_TRUE(table_follows_tree(fast)) << "after symbol " << i;
    ASSERT_TRUE(same_tree(encoder.m, plain.m)) << "bitwise walk, after symbol " << i;
  }
  EXPECT_FALSE(sixpack_reader_overrun(&fast_reader));
  EXPECT_FALSE(sixpack_reader_overrun(&plain_reader));
  EXPECT_GT(reference.halvings, 0);
  EXPECT_GT(deepest, 12);  // codes longer than the decoder's branch-free walk
}

}  // namespace
