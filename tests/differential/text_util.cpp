/*
 * Hashes and escapes byte strings and produces the random numbers that cases are drawn from. The
 * hash, the generator and the case seeds all end in the same `mix`, so a change there alters
 * recorded hashes and every drawn case at once.
 */
#include "text_util.h"

namespace {

// Products wrap modulo 2^64. Each step can be undone, so two different inputs never give the same
// output.
uint64_t mix(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string hash_hex(const uint8_t* data, size_t size) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (size_t i = 0; i < size; ++i) {
    h ^= data[i];
    h *= 0x100000001b3ULL;
  }
  h = mix(h ^ size);
  static const char kDigits[] = "0123456789abcdef";
  std::string out(16, '0');
  // Fills from the last digit back, four bits at a time, which keeps leading zeros.
  for (int i = 15; i >= 0; --i, h >>= 4) out[static_cast<size_t>(i)] = kDigits[h & 15];
  return out;
}

std::string hash_hex(const std::string& data) {
  return hash_hex(reinterpret_cast<const uint8_t*>(data.data()), data.size());
}

std::string escape(const std::string& text) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  // Unsigned, because a negative char would index kDigits before its start.
  for (unsigned char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c >= 0x7f) {
      out += "\\x";
      out += kDigits[c >> 4];
      out += kDigits[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// On false, `out` holds what was decoded before the bad escape.
bool unescape(const std::string& text, std::string* out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      *out += text[i];
      continue;
    }
    if (++i == text.size()) return false;
    switch (text[i]) {
      case '\\':
        *out += '\\';
        break;
      case 'n':
        *out += '\n';
        break;
      case 'r':
        *out += '\r';
        break;
      case 't':
        *out += '\t';
        break;
      case 'x': {
        // A missing digit counts as a bad one, so "\x4" at the end fails without reading past the
        // text.
        int hi = i + 1 < text.size() ? hex_value(text[i + 1]) : -1;
        int lo = i + 2 < text.size() ? hex_value(text[i + 2]) : -1;
        if (hi < 0 || lo < 0) return false;
        *out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

uint64_t Rng::next() {
  state_ += 0x9e3779b97f4a7c15ULL;
  return mix(state_);
}

uint64_t case_seed(uint64_t seed, char kind, int index) {
  // The kind sits in bits 40 to 47, clear of any index from 0 up, so under one seed no two cases
  // get the same value.
  return mix(mix(seed) ^ (static_cast<uint64_t>(static_cast<unsigned char>(kind)) << 40) ^
             static_cast<uint64_t>(index));
}
