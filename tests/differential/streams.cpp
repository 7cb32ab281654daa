/*
 * Encodes bytes as literals mixed with back references: window_stream copies runs from a ring of
 * recent output, history_stream points at single bytes in a table. Both write a header with the
 * length in 32 bits and each width in 8, then add tokens until the length is reached. After a
 * token they change their own window or table as a decoder would, and this must not be skipped,
 * because later positions and indexes are worked out from that state.
 */
#include "streams.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "support/bit_writer.h"

namespace {

// The window of methods 3 and 6 as the decoder keeps it.
struct Window {
  // Must be sized before the first put, which divides by the size.
  std::vector<uint8_t> bytes;
  uint32_t write_pos = 0;
  void put(uint8_t b) {
    bytes[write_pos] = b;
    write_pos = (write_pos + 1) % static_cast<uint32_t>(bytes.size());
  }
};

void put_literal(int method, int p, uint8_t b, BitWriter* w) {
  if (method == 3)
    w->put(1, 1).put(b, 8);
  else
    w->put(b, p);
}

// Method 6 has no flag bit: codes below 256 are literals and the rest are positions, so position 5
// is written as 261.
void put_copy(int method, int p, int l, uint32_t pos, uint32_t len, BitWriter* w) {
  if (method == 3)
    w->put(0, 1).put(pos, p).put(len, l);
  else
    w->put(256 + pos, p).put(len, l);
}

// Gathers a copy whole from the window as it stood, then appends it.
void apply_copy(Window* win, uint32_t pos, uint32_t len, ByteVector* out) {
  // All bytes are read before any is written, since the copy may overwrite its own source.
  // Positions wrap: size 4, pos 2, len 6 reads 2, 3, 0, 1, 2, 3.
  std::vector<uint8_t> gathered(len);
  const uint32_t size = static_cast<uint32_t>(win->bytes.size());
  for (uint32_t i = 0; i < len; ++i) gathered[i] = win->bytes[(pos + i) % size];
  for (uint8_t b : gathered) {
    win->put(b);
    out->push_back(b);
  }
}

uint32_t key_at(const ByteVector& data, size_t i) {
  return static_cast<uint32_t>(data[i]) << 16 | static_cast<uint32_t>(data[i + 1]) << 8 |
         data[i + 2];
}

}  // namespace

BuiltStream window_stream(int method, const ByteVector& input, int p, int l, Rng* odd) {
  const uint32_t size = method == 3 ? 1u << p : (1u << p) - 256;
  const uint32_t longest = (1u << l) - 1;
  const size_t n = input.size();
  BitWriter w;
  w.put(static_cast<uint32_t>(n), 32)
      .put(static_cast<uint32_t>(p), 8)
      .put(static_cast<uint32_t>(l), 8);
  Window win;
  win.bytes.assign(size, 0);
  BuiltStream built;
  ByteVector& out = built.content;
  std::unordered_map<uint32_t, size_t> last;  // three bytes of the output -> where they last began
  while (out.size() < n) {
    const size_t i = out.size();
    const size_t left = n - i;
    if (odd != nullptr && odd->percent(4)) {
      // Capped by `left` so the output never passes n. A length of 0 adds nothing and the loop
      // goes round again.
      uint32_t len = odd->below(static_cast<uint32_t>(std::min<size_t>(longest, left)) + 1);
      uint32_t pos = odd->below(size);
      put_copy(method, p, l, pos, len, &w);
      apply_copy(&win, pos, len, &out);
      continue;
    }
    uint32_t best = 0, best_distance = 0;
    if (i + 3 <= n) {
      auto it = last.find(key_at(input, i));
      // The byte just before catches runs. When i is 0 this wraps to the largest size_t, which the
      // test below drops.
      std::vector<size_t> starts = {i - 1};
      if (it != last.end()) starts.push_back(it->second);
      for (size_t j : starts) {
        if (j >= i) continue;  // i is 0
        size_t d = i - j;
        if (d > size) continue;
        // A copy cannot feed on its own output, so it is no longer than its distance. The match is
        // made against `out`, because random copies may have made it differ from the input.
        size_t most = std::min<size_t>({d, longest, left});
        size_t k = 0;
        while (k < most && out[j + k] == input[i + k]) ++k;
        if (k > best) best = static_cast<uint32_t>(k), best_distance = static_cast<uint32_t>(d);
      }
    }
    size_t literal_bits = method == 3 ? 9 : static_cast<size_t>(p);
    size_t copy_bits = (method == 3 ? 1 : 0) + static_cast<size_t>(p + l);
    // A copy must save bits: for method 3 with p = l = 4 it costs 9, so one byte (9) stays a
    // literal and two (18) are copied.
    if (best > 0 && best * literal_bits > copy_bits) {
      // `size` is added first to keep the unsigned sum from going below 0: 2 + 16 - 5 = 13.
      uint32_t pos = (win.write_pos + size - best_distance) % size;
      put_copy(method, p, l, pos, best, &w);
      apply_copy(&win, pos, best, &out);
    } else {
      put_literal(method, p, input[i], &w);
      win.put(input[i]);
      out.push_back(input[i]);
    }
    // Starts two back, because the triples beginning there were completed only by this token.
    for (size_t s = i >= 2 ? i - 2 : 0; s + 3 <= out.size(); ++s) last[key_at(out, s)] = s;
  }
  built.stream = w.bytes();
  return built;
}

BuiltStream history_stream(int method, const ByteVector& input, int k, Rng* odd) {
  const uint32_t size = 1u << k;
  std::vector<uint8_t> table(size);
  std::vector<std::set<uint32_t>> where(256);
  for (uint32_t i = 0; i < size; ++i) {
    table[i] = static_cast<uint8_t>(i % 256);
    where[table[i]].insert(i);
  }
  uint32_t cursor = 0;
  auto put = [&](uint8_t b) {
    where[table[cursor]].erase(cursor);
    table[cursor] = b;
    where[b].insert(cursor);
    cursor = (cursor + 1) % size;
  };
  BitWriter w;
  w.put(static_cast<uint32_t>(input.size()), 32).put(static_cast<uint32_t>(k), 8);
  BuiltStream built;
  for (size_t i = 0; i < input.size(); ++i) {
    uint8_t b = input[i];
    // From k = 8 on the table starts out with every byte value, so odd positions are forced to
    // literals to keep both kinds of token in the stream.
    bool by_index = !where[b].empty() && (k < 8 || (i & 1) == 0);
    uint32_t index = by_index ? *where[b].begin() : 0;
    if (odd != nullptr && odd->percent(5)) {
      by_index = true;
      index = odd->below(size);
    }
    if (by_index) {
      w.put(0, 1).put(index, k);
      b = table[index];
      // Method 4 enters indexed bytes in the table too, method 5 only literals. `b` is read first,
      // as put may overwrite that very entry.
      if (method == 4) put(b);
    } else {
      w.put(1, 1).put(b, 8);
      put(b);
    }
    built.content.push_back(b);
  }
  built.stream = w.bytes();
  return built;
}
