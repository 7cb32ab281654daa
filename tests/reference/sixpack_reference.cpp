/*
 * Packs bytes into a bit stream of adaptive tree codes for literals and copies, and unpacks such a
 * stream. Both directions start from the same fresh Model and adapt it after each symbol, so their
 * trees stay equal without being sent. compress finds earlier strings through hash chains over a
 * ring buffer, and decode copies out of a ring of the same size. A symbol number, range width or
 * adaptation step changed on one side alone makes the streams unreadable to the other.
 */
#include "reference/sixpack_reference.h"

namespace sixpack_reference {

// Nodes 1 to 628 are inner, and 629 to 1257 are the leaves of symbols 0 to 628. Inner weights
// start at 1 too, not at their children's sum; propagate corrects those on its path.
void Model::init() {
  for (int n = 1; n <= 1257; ++n) {
    parent[n] = static_cast<int16_t>(n / 2);
    weight[n] = 1;
  }
  for (int n = 1; n <= 628; ++n) {
    left[n] = static_cast<int16_t>(2 * n);
    right[n] = static_cast<int16_t>(2 * n + 1);
  }
}

int Model::other_child(int p, int n) const { return left[p] == n ? right[p] : left[p]; }

void Model::propagate(int a, int b) {
  int16_t before = weight[1];
  for (;;) {
    weight[parent[a]] = static_cast<int16_t>(weight[a] + weight[b]);
    a = parent[a];
    if (a == 1) break;
    b = other_child(parent[a], a);
  }
  if (before < 2000 && weight[1] > 2000) ++root_jumps_over_2000;
  // Halving needs the root to land exactly on 2000. It rounds down, so a weight of 1 becomes 0,
  // and a parent may differ from its children's sum until a pass crosses it.
  if (weight[1] == 2000) {
    ++halvings;
    for (int n = 1; n <= 1257; ++n) weight[n] = static_cast<int16_t>(weight[n] >> 1);
  }
}

void Model::adapt(int s) {
  int a = s + 629;
  weight[a] = static_cast<int16_t>(weight[a] + 1);
  // A leaf right under the root has no parent's sibling to compare with; the root's weight then
  // stays without this count.
  if (parent[a] == 1) return;
  int ua = parent[a];
  propagate(a, other_child(ua, a));
  // Each level compares a with its parent's sibling b. A heavier a changes places with b, which
  // makes a's code one bit shorter and b's one longer.
  do {
    int uua = parent[ua];
    int b = other_child(uua, ua);
    if (weight[a] > weight[b]) {
      if (left[uua] == b)
        left[uua] = static_cast<int16_t>(a);
      else
        right[uua] = static_cast<int16_t>(a);
      if (left[ua] == a)
        left[ua] = static_cast<int16_t>(b);
      else
        right[ua] = static_cast<int16_t>(b);
      // Needs the child links of ua already changed, since other_child looks for b among them.
      int c = other_child(ua, b);
      parent[b] = static_cast<int16_t>(ua);
      parent[a] = static_cast<int16_t>(uua);
      propagate(b, c);
    }
    a = ua;
    ua = uua;
  } while (ua != 1);
}

int Model::depth_of(int s) const {
  int d = 0;
  for (int a = s + 629; a != 1; a = parent[a]) ++d;
  return d;
}

std::vector<int> Model::code_of(int s) const {
  std::vector<int> reversed;
  for (int a = s + 629; a != 1; a = parent[a]) reversed.push_back(right[parent[a]] == a ? 1 : 0);
  return std::vector<int>(reversed.rbegin(), reversed.rend());
}

std::vector<uint8_t> compress(const std::vector<uint8_t>& input, Trace* trace) {
  const int range_bits[6] = {4, 6, 8, 10, 12, 14};
  int range_base[6], range_limit[6];
  int total = 0;
  for (int r = 0; r < 6; ++r) {
    range_base[r] = total;
    total += 1 << range_bits[r];
    range_limit[r] = total - 1;
  }
  // The widths add up to 21840 gaps, so max_gap is 21839 and the ring has 21903 places, leaving
  // room for a 64-byte match on top.
  const int max_gap = total - 1;
  const int ring_size = max_gap + 64;

  Model model;
  model.init();
  std::vector<uint8_t> out;
  unsigned acc = 0;
  int bit_count = 0;
  long bytes_written = 0;
  auto put_bit = [&](int b) {
    // acc is never cleared: the cast to a byte keeps the newest eight bits, the earliest of them
    // on top.
    acc = (acc << 1) | static_cast<unsigned>(b);
    if (++bit_count == 8) {
      out.push_back(static_cast<uint8_t>(acc));
      bit_count = 0;
      ++bytes_written;
    }
  };
  Trace local;
  Trace* t = trace != nullptr ? trace : &local;
  auto encode = [&](int s) {
    // The code goes out before the tree adapts, because the decoder can adapt only once it knows
    // the symbol.
    for (int b : model.code_of(s)) put_bit(b);
    model.adapt(s);
    if (s < 256) ++t->literals;
    if (s > 256) ++t->copies;
  };

  std::vector<uint8_t> ring(ring_size, 0);
  std::vector<int16_t> head(16384, -1), tail(16384, 0), next(ring_size, 0), prev(ring_size, 0);
  auto key = [&](int n) {
    return (ring[n] ^ (ring[(n + 1) % ring_size] << 4) ^ (ring[(n + 2) % ring_size] << 8)) & 16383;
  };
  // Chains run from the newest position at head to the oldest at tail; next leads to older
  // positions, prev to newer ones.
  auto insert = [&](int n) {
    int k = key(n);
    if (head[k] == -1) {
      tail[k] = static_cast<int16_t>(n);
      next[n] = -1;
    } else {
      next[n] = head[k];
      prev[head[k]] = static_cast<int16_t>(n);
    }
    head[k] = static_cast<int16_t>(n);
    prev[n] = -1;
  };
  // Must run before position n is overwritten, since its key is computed again from the old bytes.
  // As the oldest position, n is the tail of its chain.
  auto drop_oldest = [&](int n) {
    int k = key(n);
    if (head[k] == tail[k]) {
      head[k] = -1;
    } else {
      next[prev[tail[k]]] = -1;
      tail[k] = prev[tail[k]];
    }
  };
  int fill_pos = 3, match_gap = 0;
  bool binary = false, word_list = false;
  long bytes_read = 0;
  auto find = [&](int n, int depth) {
    int best = 0, count = 0;
    if (n == ring_size) n = 0;
    for (int p = head[key(n)]; p != -1; p = next[p]) {
      if (++count > depth) break;
      // A match longer than best must also agree at offset best, so one comparison rules out the
      // rest.
      if (ring[(n + best) % ring_size] != ring[(p + best) % ring_size]) continue;
      int len = 0, x = n, y = p;
      // Stopping at y == n keeps the source from running into the string being matched, so the
      // gap, counted from the source's end, cannot be negative.
      while (ring[x] == ring[y] && len < 64 && y != n && x != fill_pos) {
        ++len;
        x = (x + 1) % ring_size;
        y = (y + 1) % ring_size;
      }
      int gap = n - p;
      if (gap < 0) gap += ring_size;
      gap -= len;
      if (word_list && gap > range_limit[0]) break;
      // A three-byte match counts only up to a gap of 1359, or 5455 for binary input.
      if (len > best && gap <= max_gap && (len > 3 || gap <= range_limit[3 + (binary ? 1 : 0)])) {
        best = len;
        match_gap = gap;
      }
    }
    return best;
  };

  size_t in_pos = 0;
  auto read = [&]() { return in_pos < input.size() ? input[in_pos++] : -1; };
  bool short_input = false;
  for (int k = 0; k < 3; ++k) {
    int c = read();
    if (c < 0) {
      short_input = true;
      break;
    }
    encode(c);
    ++bytes_read;
    ring[k] = static_cast<uint8_t>(c);
  }
  if (!short_input) {
    for (int k = 0; k < 64; ++k) {
      int c = read();
      if (c < 0) break;
      ring[fill_pos++] = static_cast<uint8_t>(c);
      ++bytes_read;
      if (c > 127) binary = true;
    }
    int count = 0, start = 0;
    // Adds up the leading bytes that neighbouring lines share: "apple" followed by "apply" adds 4.
    for (int j = 1; j <= 66; ++j) {
      if (j - 1 < fill_pos && ring[j - 1] == 10) {
        for (int k = 0; j + k < fill_pos && ring[start + k] == ring[j + k]; ++k) ++count;
        start = j;
      }
    }
    if (count > 16) word_list = true;
    t->binary_input = binary;
    t->word_list_at_start = word_list;

    int cur = 3, ins = 0, len = 0;
    bool skipping = false, full = false, ended = false;
    while (cur != fill_pos) {
      // bytes_written is not zero here: the first literal's code alone has 9 bits. The division
      // drops the fraction, so 128 read and 65 written ends the mode.
      if (word_list && bytes_read % 64 == 0 && bytes_read / bytes_written < 2) {
        word_list = false;
        t->word_list_ended_at = bytes_read;
      }
      if (full) drop_oldest(fill_pos);
      insert(ins);
      if (skipping) {
        if (--len == 1) skipping = false;
      } else {
        // The search at cur must come second, because both set match_gap and the copy below needs
        // the one for cur.
        int nextlen = find(cur + 1, binary ? 20 : 50);
        len = find(cur, binary ? 200 : 1000);
        if (len >= 3 && len >= nextlen) {
          int r = 0;
          while (range_limit[r] < match_gap) ++r;
          // Length 5 at gap 100 falls in range 2: symbol 257 + 124 + 2 = 383, then 100 - 80 = 20
          // in 8 bits, lowest first.
          encode(257 + 62 * r + (len - 3));
          int v = match_gap - range_base[r];
          for (int i = 0; i < range_bits[r]; ++i, v >>= 1) put_bit(v & 1);
          skipping = true;
        } else {
          encode(ring[cur]);
        }
      }
      cur = (cur + 1) % ring_size;
      ins = (ins + 1) % ring_size;
      if (!ended) {
        int c = read();
        if (c >= 0) {
          ring[fill_pos] = static_cast<uint8_t>(c);
          ++bytes_read;
          if (++fill_pos == ring_size) {
            fill_pos = 0;
            full = true;
          }
        } else {
          // With no more bytes coming in, no position is overwritten and none has to leave the
          // chains.
          ended = true;
          full = false;
        }
      }
    }
  }
  encode(256);
  if (bit_count > 0) out.push_back(static_cast<uint8_t>(acc << (8 - bit_count)));
  t->halvings = model.halvings;
  t->root_jumps_over_2000 = model.root_jumps_over_2000;
  return out;
}

Decoded decode(const std::vector<uint8_t>& stream) {
  const int range_bits[6] = {4, 6, 8, 10, 12, 14};
  const int range_base[6] = {0, 16, 80, 336, 1360, 5456};
  const int ring_size = 21903;
  Model model;
  model.init();
  std::vector<uint8_t> ring(ring_size, 0);
  int ring_pos = 0;
  size_t bit = 0;
  Decoded result;
  auto get_bit = [&](int* b) {
    if (bit >= stream.size() * 8) return false;
    *b = (stream[bit / 8] >> (7 - bit % 8)) & 1;
    ++bit;
    return true;
  };
  for (;;) {
    int n = 1, b = 0;
    while (n <= 628) {
      if (!get_bit(&b)) return result;
      n = b ? model.right[n] : model.left[n];
    }
    int s = n - 629;
    model.adapt(s);
    ++result.symbols;
    result.halvings = model.halvings;
    result.root_jumps_over_2000 = model.root_jumps_over_2000;
    if (s == 256) break;
    if (s < 256) {
      result.bytes.push_back(static_cast<uint8_t>(s));
      ring[ring_pos] = static_cast<uint8_t>(s);
      ring_pos = (ring_pos + 1) % ring_size;
      continue;
    }
    int r = (s - 257) / 62, len = (s - 257) % 62 + 3, v = 0;
    for (int i = 0; i < range_bits[r]; ++i) {
      if (!get_bit(&b)) return result;
      v |= b << i;
    }
    // The distance is at most 16383 + 64 + 5456 = 21903, the ring's size, so one addition is
    // enough to wrap.
    int from = ring_pos - (v + len + range_base[r]);
    if (from < 0) from += ring_size;
    for (int i = 0; i < len; ++i) {
      uint8_t c = ring[from];
      result.bytes.push_back(c);
      ring[ring_pos] = c;
      ring_pos = (ring_pos + 1) % ring_size;
      from = (from + 1) % ring_size;
    }
  }
  result.complete = true;
  return result;
}

}  // namespace sixpack_reference
