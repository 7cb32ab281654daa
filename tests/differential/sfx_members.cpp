// Drawing the members of a self-extracting case: names, contents, methods
// and the faults of a member.
#include <algorithm>

#include "content.h"
#include "methods/encoders.h"
#include "sfx_case.h"
#include "streams.h"

namespace {

const std::string kNameChars = "abcdefghijklmnopqrstuvwxyz0123456789_";

std::string word(Rng* rng, size_t lo, size_t hi, bool upper) {
  std::string w;
  size_t n = static_cast<size_t>(rng->range(static_cast<int64_t>(lo), static_cast<int64_t>(hi)));
  for (size_t i = 0; i < n; ++i) {
    char c = kNameChars[rng->below(static_cast<uint32_t>(kNameChars.size()))];
    // Subtracting 32 turns an ASCII small letter into its capital ('a' 97 to 'A' 65); digits and
    // the underscore stay as they are.
    w += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  }
  return w;
}

// The case is drawn once for both parts, so a name never mixes capitals with small letters.
std::string plain_name(Rng* rng) {
  bool upper = rng->percent(30);
  return word(rng, 1, 8, upper) + "." + word(rng, 1, 3, upper);
}

// The entry after "\x01" is split in two literals because a hex escape takes in every hex digit
// that follows, and the 'c' of "ctl" is one.
const std::vector<std::string> kOddNames = {"0.tmp",
                                            "1.tmp",
                                            "2.tmp",
                                            "3.tmp",
                                            "",
                                            ".",
                                            "..",
                                            "dir\\",
                                            "c:",
                                            "a/",
                                            " lead.txt",
                                            "  x.y",
                                            "a.b.c",
                                            ".hidden",
                                            "x.",
                                            "\xe9t\xe9.txt",
                                            "\x01"
                                            "ctl.txt",
                                            "tab\t.txt",
                                            "new\nline.txt",
                                            "star*.txt",
                                            "q?.txt",
                                            "C:README",
                                            "a\\b/c.d",
                                            "\\\\server\\share\\f.txt"};

}  // namespace

// One roll picks the kind of name. While `earlier` is empty, rolls 68 to 75 cannot repeat a name
// and fall through to the long names.
std::string draw_member_name(Rng* rng, const std::vector<std::string>& earlier) {
  uint32_t r = rng->below(100);
  if (r < 45) return plain_name(rng);
  if (r < 55) {
    static const std::vector<std::string> kDirs = {"C:\\DOS\\", "d:",       "..\\up\\",
                                                   "dir/sub/",  "\\ROOT\\", "A:\\X\\Y\\Z\\"};
    return rng->pick(kDirs) + plain_name(rng);
  }
  // The stem is always longer than eight characters; the extension may be empty, which leaves a
  // name ending in a dot.
  if (r < 63) return word(rng, 9, 20, rng->percent(50)) + "." + word(rng, 0, 6, false);
  if (r < 68) return word(rng, 1, 12, rng->percent(50));  // no dot
  if (r < 76 && !earlier.empty()) {
    std::string same = rng->pick(earlier);
    if (rng->percent(50)) return same;
    // The other half of the repeats come back in capitals, so they differ from the earlier name by
    // case alone, or not at all if it had no small letters.
    std::transform(same.begin(), same.end(), same.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    return same;
  }
  if (r < 80) {  // at and past the field's 47 characters
    size_t n = rng->percent(50) ? 47 : static_cast<size_t>(rng->range(44, 60));
    // The prefix has 3 characters and the ending 6, so this is n - 2 long and the resize adds two
    // 'e's: for n = 47, 3 + 36 + 6 = 45, then 47.
    std::string long_name = "P:\\" + std::string(n > 11 ? n - 11 : 1, 'd') + "\\f.txt";
    long_name.resize(n, 'e');
    return long_name;
  }
  return rng->pick(kOddNames);
}

// `method` must be -2 or 0 to 6, since any other value would end up in the history branch.
// `*decoded` starts as `content` and is replaced by the builder's own record for methods 3 to 6,
// because odd tokens can change the bytes; take the expected output from there.
Bytes encode_stream(Rng* rng, int16_t method, const Bytes& content, std::string* tag,
                    Bytes* decoded) {
  *decoded = content;
  // A null `odd` asks the builders for a stream without random tokens. The draw is made for every
  // method, though only 3 to 6 use it.
  Rng* odd = rng->percent(15) ? rng : nullptr;
  if (method == -2) {
    // The wrapped method in the low half; the high half is never looked at.
    int16_t inner = static_cast<int16_t>(rng->percent(15) ? -2 : rng->range(0, 6));
    std::string inner_tag;
    // The inner method may be -2 again, which nests wrappers and tags, as in "w(w(m0))". The inner
    // call also sets `*decoded`, so nothing is left to do for it here.
    Bytes stream = encode_stream(rng, inner, content, &inner_tag, decoded);
    uint16_t high = static_cast<uint16_t>(rng->percent(50) ? 0 : rng->below(65536));
    // Both halves are written low byte first: inner -2 with a high half of 0 gives FE FF 00 00.
    Bytes out = {static_cast<uint8_t>(inner),
                 static_cast<uint8_t>(static_cast<uint16_t>(inner) >> 8),
                 static_cast<uint8_t>(high), static_cast<uint8_t>(high >> 8)};
    out.insert(out.end(), stream.begin(), stream.end());
    *tag = "w(" + inner_tag + ")";
    return out;
  }
  *tag = "m" + std::to_string(method);
  if (method >= 0 && method <= 2) {
    Bytes out;
    encode_buffer(method, content, &out);
    return out;
  }
  BuiltStream built;
  if (method == 3 || method == 6) {
    // Method 6 starts at 9 because window_stream takes 256 off 2^p: p = 8 would leave a window of
    // 0 bytes, p = 9 gives 256.
    int p = static_cast<int>(method == 3 ? rng->range(0, 15) : rng->range(9, 15));
    int l = static_cast<int>(rng->range(0, 15));
    built = window_stream(method, content, p, l, odd);
    *tag += "p" + std::to_string(p) + "l" + std::to_string(l);
  } else {
    int k = static_cast<int>(rng->range(0, 15));
    built = history_stream(method, content, k, odd);
    *tag += "k" + std::to_string(k);
  }
  if (odd != nullptr) *tag += "odd";
  *decoded = built.content;
  return built.stream;
}

namespace {

uint32_t nonzero_flag(Rng* rng) {
  // Several of these have the lowest bit clear, so a test of that bit gives another answer than a
  // test for nonzero.
  static const std::vector<uint32_t> kFlags = {1, 1, 1, 2, 0x10000, 0x80000000u, 0xFFFFFFFFu};
  return rng->pick(kFlags);
}

// A stream the decoder of `method` cannot make sense of, or that stops it.
void spoil_stream(Rng* rng, int32_t method, MemberRecord* m, std::string* tag) {
  // 0 cuts, 1 writes junk, 2 writes a width without memory. Methods with no width get junk for 2
  // as well, and an empty stream, which cannot be cut, moves on to the later branches.
  // `m->content` keeps the bytes from before the damage.
  uint32_t r = rng->below(3);
  int16_t number = static_cast<int16_t>(method & 0xFFFF);
  bool window = number == 3 || number == 6, history = number == 4 || number == 5;
  if (r == 0 && !m->stored.empty()) {
    m->stored.resize(rng->below(static_cast<uint32_t>(m->stored.size())));
    *tag += "!cut";
  } else if (r == 1 || !(window || history)) {
    // May be 0; with fewer than four bytes there is no whole length field to make small.
    size_t n = static_cast<size_t>(rng->range(0, 3000));
    m->stored.clear();
    for (size_t i = 0; i < n; ++i) m->stored.push_back(static_cast<uint8_t>(rng->below(256)));
    // A small N, so that the output stays small whatever the rest says.
    if ((window || history) && n >= 4) m->stored[0] = m->stored[1] = m->stored[2] = 0;
    *tag += "!junk";
  } else {
    // A width whose 16-bit buffer size is 0: no memory for the window or history.
    m->stored = {0, 0, 0, 40};
    if (window) {
      // In 16 bits 1 << 16 and above leave 0. Method 3 gets there with P from 16 to 31. Method 6
      // does it either with P = 8, where 256 - 256 is 0, or with P = 10 and an L of 16 to 31.
      bool narrow = number == 6 && rng->percent(30);
      m->stored.push_back(static_cast<uint8_t>(narrow ? 8 : number == 6 ? 10 : rng->range(16, 31)));
      m->stored.push_back(static_cast<uint8_t>(rng->range(number == 6 && !narrow ? 16 : 0, 31)));
    } else {
      m->stored.push_back(static_cast<uint8_t>(rng->range(16, 31)));
    }
    for (int i = 0; i < 8; ++i) m->stored.push_back(static_cast<uint8_t>(rng->below(256)));
    *tag += "!oom";
  }
}

int32_t draw_method(Rng* rng) {
  uint32_t r = rng->below(100);
  if (r < 25) return kMethodValueStored;
  if (r < 45) return 0;
  if (r < 53) return 1;
  if (r < 61) return 2;
  if (r < 68) return 3;
  if (r < 73) return 4;
  if (r < 78) return 5;
  if (r < 85) return 6;
  if (r < 95) return -2;
  // The low half of each entry must stay outside 0 to 6 and -2, or draw_member would encode it:
  // 0x12340007 gives 7 and 0x0000FFFF gives -1.
  static const std::vector<int32_t> kUnknown = {7, 0x0000FFFF, -3, 0x7FFF, 0x12340007, 100};
  return rng->pick(kUnknown);
}

}  // namespace

// The order counts: content, method and stream come first, then damage to the stream, and the
// wrong checksums last, as they are worked out from the bytes that damage left.
DrawnMember draw_member(Rng* rng, const std::string& name, size_t largest) {
  DrawnMember d;
  MemberRecord& m = d.record;
  m.name = name;
  ContentKind kind = draw_content_kind(rng);
  std::string text = make_content(rng, kind, draw_size(rng, largest));
  Bytes content(text.begin(), text.end());
  m.method = draw_method(rng);
  int16_t number = static_cast<int16_t>(m.method & 0xFFFF);
  if (m.method == kMethodValueStored) {
    m.stored = content;
    d.tag = "st";
  } else if ((number >= 0 && number <= 6) || number == -2) {
    m.stored = encode_stream(rng, number, content, &d.tag, &m.content);
  } else {
    // There is no encoder for such a number, so up to 64 bytes of the content stand in as the
    // stream.
    m.stored = Bytes(content.begin(), content.begin() + std::min<size_t>(content.size(), 64));
    m.content = content;
    d.tag = "u" + std::to_string(m.method);
  }
  d.tag += std::string(":") + content_kind_name(kind)[0] + std::to_string(content.size());
  if (m.method != kMethodValueStored && rng->percent(8)) spoil_stream(rng, m.method, &m, &d.tag);
  uint32_t r = rng->below(100);
  if (r < 4) {
    // Flips exactly one bit, so the result cannot equal the real checksum.
    m.stored_checksum = checksum_of(m.stored) ^ (1u << rng->below(32));
    d.tag += "!crcS";
  } else if (r < 8 && m.method != kMethodValueStored) {
    m.content_checksum = checksum_of(m.content) + 1 + rng->below(1000);
    d.tag += "!crcC";
  } else if (r < 10) {
    // A stored member arrives here on rolls 4 to 9, any other on 8 and 9, because the content
    // checksum fault passes stored members by.
    m.stored_checksum = 0;
    m.content_checksum = 0;
    d.tag += "!crc0";
  }
  // Drawn apart from the faults above, so a wrong checksum can meet a check that is off. In the
  // tag, "/c01" means stored check off, content check on.
  if (rng->percent(10)) {
    m.check_stored = rng->percent(50) ? 0 : nonzero_flag(rng);
    m.check_content = rng->percent(50) ? 0 : nonzero_flag(rng);
    d.tag += "/c" + std::to_string(m.check_stored != 0) + std::to_string(m.check_content != 0);
  }
  return d;
}
