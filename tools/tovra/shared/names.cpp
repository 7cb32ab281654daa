#include "tovra/shared/names.h"

#include <stdio.h>

#include "common/cp437.h"

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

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
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  *length = n;
  return cp;
}

bool is_control_character(uint32_t cp) {
  return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0);
}

namespace {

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
    if (cp == '\\') {
      out += "\\\\";
    } else if (is_control_character(cp)) {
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
        at += n == 0 ? 1 : n;
      }
      break;
  }
  if (lowercase) {
    bool has_lower = false;
    for (char c : name) has_lower = has_lower || (c >= 'a' && c <= 'z');
    if (!has_lower)
      for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

std::string hex_bytes(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}
