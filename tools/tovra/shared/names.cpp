/*
 * Converts member names between code page 437 and UTF-8, makes them fit for display and derives
 * output file names. Nearly everything rests on one strict UTF-8 decoder, whose length result of 0
 * marks bad bytes; loops must handle that case or they would never advance. Where the encoding is
 * not given, the whole string decides it: a single invalid sequence makes it code page 437.
 * Lower-casing works on code points and then returns to the encoding the name came in.
 */
#include "tovra/shared/names.h"

#include <stdio.h>

#include <vector>

#include "common/cp437.h"

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

// The lead byte tells the length and each later byte carries six bits: 0xE9 becomes C3 A9. The
// value is not checked here, so callers pass valid code points.
void append_utf8(std::string* out, uint32_t cp) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

// Callers must test the length and not the result, since a NUL byte is a valid character of value
// 0. `at` has to lie inside the string.
uint32_t utf8_decode_at(const std::string& s, size_t at, size_t* length) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data()) + at;
  size_t left = s.size() - at;
  *length = 0;
  unsigned char c = p[0];
  if (c < 0x80) {
    *length = 1;
    return c;
  }
  size_t n;
  uint32_t cp;
  // The smallest value that needs this many bytes; a lower one is an overlong form, such as C0 80
  // for 0.
  uint32_t least;
  if ((c & 0xE0) == 0xC0) {
    n = 2, cp = c & 0x1F, least = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3, cp = c & 0x0F, least = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4, cp = c & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (left < n) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    // For C3 A9 the lead leaves 3, and 3 shifted by six plus 0x29 gives 0xE9.
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  // Besides overlong forms this refuses surrogates and values past the end of Unicode.
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  *length = n;
  return cp;
}

bool is_control_character(uint32_t cp) {
  return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0);
}

namespace {

// The bidirectional embeddings, overrides and isolates, which reorder what a
// terminal shows ("EVIL\u202eT.EXE" reads as another name): never shown raw.
bool is_bidirectional_control(uint32_t cp) {
  return (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

void append_escaped(std::string* out, uint32_t cp, bool keep_newlines) {
  switch (cp) {
    case '\n':
      *out += keep_newlines ? "\n" : "\\n";
      return;
    case '\r':
      *out += "\\r";
      return;
    case '\t':
      *out += "\\t";
      return;
    default:
      break;
  }
  char text[16];
  if (cp < 0x100)
    snprintf(text, sizeof text, "\\x%02x", static_cast<unsigned>(cp));
  else
    snprintf(text, sizeof text, "\\u%04x", static_cast<unsigned>(cp));
  *out += text;
}

// The lower-case form of a letter of the scripts DOS code pages and old
// archives hold (Latin, Greek, Cyrillic); any other code point as it is.
uint32_t lower_letter(uint32_t cp) {
  if (cp >= 'A' && cp <= 'Z') return cp + 0x20;
  // 0xD7 is the multiplication sign, which sits among the capitals but has no lower case.
  if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 0x20;
  if (cp == 0x178) return 0xFF;
  // In these blocks a capital is followed directly by its small letter. Capitals are even in some
  // ranges (0x100 to 0x101) and odd in others (0x139 to 0x13A).
  bool even_pairs = (cp >= 0x100 && cp <= 0x137) || (cp >= 0x14A && cp <= 0x177);
  bool odd_pairs = (cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E);
  if ((even_pairs && cp % 2 == 0) || (odd_pairs && cp % 2 == 1)) return cp + 1;
  if (cp >= 0x391 && cp <= 0x3A9 && cp != 0x3A2) return cp + 0x20;
  if (cp >= 0x410 && cp <= 0x42F) return cp + 0x20;
  // These Cyrillic capitals lie 0x50 below their small letters: 0x401 becomes 0x451.
  if (cp >= 0x400 && cp <= 0x40F) return cp + 0x50;
  return cp;
}

// Inverts lower_letter by trying each distance it adds: for "a" (0x61), going back 0x20 reaches
// "A", which maps to it. 0xFF is tested apart because its capital, 0x178, lies above it. Letters
// without a capital in those ranges, such as the German sharp s, do not count.
bool is_lower_letter(uint32_t cp) {
  if (cp == 0xFF) return true;
  for (uint32_t step : {1u, 0x20u, 0x50u})
    if (cp >= step && lower_letter(cp - step) == cp) return true;
  return false;
}

// The characters of `name`: UTF-8, or code page 437 bytes when `cp437`.
std::vector<uint32_t> characters(const std::string& name, bool cp437) {
  std::vector<uint32_t> out;
  for (size_t at = 0; at < name.size();) {
    unsigned char c = static_cast<unsigned char>(name[at]);
    size_t n = 1;
    // The decoder is reached only for high bytes of a name known to be valid UTF-8; invalid bytes
    // would set n to 0 and the loop would not end.
    uint32_t cp = c < 0x80 ? c : cp437 ? kCp437High[c - 0x80] : utf8_decode_at(name, at, &n);
    out.push_back(cp);
    at += n;
  }
  return out;
}

// An all-capital name in lower case, in its own encoding; a letter whose
// lower case has no form in code page 437 stays as it is there.
std::string lower_case_name(const std::string& name) {
  bool cp437 = !is_valid_utf8(name);
  std::vector<uint32_t> chars = characters(name, cp437);
  // One small letter anywhere keeps the whole name: "ReadMe.TXT" stays, "README.TXT" becomes
  // "readme.txt".
  for (uint32_t cp : chars)
    if (is_lower_letter(cp)) return name;
  std::string out;
  for (size_t i = 0; i < chars.size(); ++i) {
    uint32_t cp = lower_letter(chars[i]);
    if (!cp437) {
      append_utf8(&out, cp);
      continue;
    }
    std::string byte;
    std::string as_utf8;
    append_utf8(&as_utf8, cp);
    // In code page 437 each character is one byte, so index i fits both the name and its
    // characters. Capital gamma (0xE2) has no small form there and keeps its byte.
    out += utf8_to_cp437(as_utf8, &byte) ? byte : std::string(1, name[i]);
  }
  return out;
}

}  // namespace

bool is_valid_utf8(const std::string& bytes) {
  for (size_t at = 0; at < bytes.size();) {
    size_t n;
    utf8_decode_at(bytes, at, &n);
    if (n == 0) return false;
    at += n;
  }
  return true;
}

std::string cp437_to_utf8(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c < 0x80)
      out.push_back(static_cast<char>(c));
    else
      append_utf8(&out, kCp437High[c - 0x80]);
  }
  return out;
}

bool utf8_to_cp437(const std::string& text, std::string* out) {
  out->clear();
  for (size_t at = 0; at < text.size();) {
    size_t n;
    uint32_t cp = utf8_decode_at(text, at, &n);
    // On failure `out` keeps the characters converted so far, so it is of use only after true.
    if (n == 0) return false;
    at += n;
    if (cp < 0x80) {
      out->push_back(static_cast<char>(cp));
      continue;
    }
    int found = -1;
    for (int i = 0; i < 128 && found < 0; ++i)
      if (kCp437High[i] == cp) found = i;
    if (found < 0) return false;
    // The table starts at byte 0x80, so its index is the distance from there.
    out->push_back(static_cast<char>(0x80 + found));
  }
  return true;
}

std::string display_text(const std::string& bytes, bool keep_newlines) {
  bool utf8 = is_valid_utf8(bytes);
  std::string out;
  for (size_t at = 0; at < bytes.size();) {
    uint32_t cp;
    size_t n = 1;
    unsigned char c = static_cast<unsigned char>(bytes[at]);
    if (utf8)
      cp = utf8_decode_at(bytes, at, &n);
    else
      cp = c < 0x80 ? c : kCp437High[c - 0x80];
    at += n;
    // Doubling keeps escapes unambiguous: a backslash and an n in the name show as \\n, a real
    // line end as \n.
    if (cp == '\\') {
      out += "\\\\";
    } else if (is_control_character(cp) || is_bidirectional_control(cp)) {
      append_escaped(&out, cp, keep_newlines);
    } else {
      append_utf8(&out, cp);
    }
  }
  return out;
}

std::string display_path(const std::string& bytes) {
  std::string out;
  for (size_t at = 0; at < bytes.size();) {
    size_t n;
    utf8_decode_at(bytes, at, &n);
    if (n == 0) {
      char text[8];
      snprintf(text, sizeof text, "\\x%02x", static_cast<unsigned char>(bytes[at]));
      out += text;
      ++at;
      continue;
    }
    // Passing one valid character at a time keeps a bad byte elsewhere from turning the whole path
    // into code page 437.
    out += display_text(bytes.substr(at, n));
    at += n;
  }
  return out;
}

std::string output_file_name(const std::string& dos_name, NameEncoding encoding, bool lowercase) {
  std::string name;
  switch (encoding) {
    case NameEncoding::kRaw:
      name = dos_name;
      break;
    case NameEncoding::kCp437:
      name = cp437_to_utf8(dos_name);
      break;
    case NameEncoding::kAuto:
      name = is_valid_utf8(dos_name) ? dos_name : cp437_to_utf8(dos_name);
      break;
    case NameEncoding::kUtf8:
      for (size_t at = 0; at < dos_name.size();) {
        size_t n;
        uint32_t cp = utf8_decode_at(dos_name, at, &n);
        append_utf8(&name, n == 0 ? kReplacement : cp);
        // A bad byte is skipped alone and decoding resumes at the next, so two in a row give two
        // replacement characters.
        at += n == 0 ? 1 : n;
      }
      break;
  }
  // Lower-casing works out the encoding afresh, because a raw name may still hold code page 437
  // bytes.
  return lowercase ? lower_case_name(name) : name;
}

std::string hex_bytes(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  // The unsigned type keeps bytes from 0x80 up from giving a negative index; 0x1F becomes "1f".
  for (unsigned char c : bytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}
