#include "content.h"

#include <vector>

namespace {

const std::vector<std::string> kWords = {"the", "archive", "member", "of",   "TOVRA",   "window",
                                         "and", "data",    "a",      "to",   "extract", "file",
                                         "is",  "in",      "run",    "0123", "copy",    "name",
                                         "DOS", "block",   "\t",     "=",    "{",       "}"};

void text_into(Rng* rng, size_t size, std::string* out) {
  while (out->size() < size) {
    *out += rng->pick(kWords);
    *out += rng->percent(12) ? (rng->percent(30) ? "\r\n" : "\n") : " ";
  }
}

}  // namespace

const char* content_kind_name(ContentKind kind) {
  switch (kind) {
    case ContentKind::kText:
      return "text";
    case ContentKind::kRandom:
      return "random";
    case ContentKind::kRuns:
      return "runs";
    case ContentKind::kZeros:
      return "zeros";
    case ContentKind::kMixed:
      return "mixed";
  }
  return "?";
}

ContentKind draw_content_kind(Rng* rng) {
  uint32_t r = rng->below(100);
  if (r < 40) return ContentKind::kText;
  if (r < 65) return ContentKind::kRandom;
  if (r < 80) return ContentKind::kRuns;
  if (r < 85) return ContentKind::kZeros;
  return ContentKind::kMixed;
}

std::string make_content(Rng* rng, ContentKind kind, size_t size) {
  std::string out;
  out.reserve(size + 16);
  switch (kind) {
    case ContentKind::kText:
      text_into(rng, size, &out);
      break;
    case ContentKind::kRandom:
      while (out.size() < size) out += static_cast<char>(rng->below(256));
      break;
    case ContentKind::kRuns:
      while (out.size() < size)
        out.append(rng->range(1, 300), static_cast<char>(rng->percent(50) ? 0 : rng->below(256)));
      break;
    case ContentKind::kZeros:
      out.assign(size, '\0');
      break;
    case ContentKind::kMixed:
      while (out.size() < size) {
        size_t piece = static_cast<size_t>(rng->range(1, 4000));
        ContentKind k = static_cast<ContentKind>(rng->below(4));
        out += make_content(rng, k, piece);
      }
      break;
  }
  out.resize(size);
  return out;
}

size_t draw_size(Rng* rng, size_t largest) {
  static const std::vector<size_t> kEdges = {8191, 8192, 8193, 16383, 16384, 16385, 24577, 40960};
  uint32_t r = rng->below(100);
  size_t size;
  if (r < 20)
    size = rng->below(17);
  else if (r < 60)
    size = static_cast<size_t>(rng->range(17, 2000));
  else if (r < 75)
    size = rng->pick(kEdges);
  else if (r < 90)
    size = static_cast<size_t>(rng->range(2001, 30000));
  else
    size = static_cast<size_t>(rng->range(30001, 100000));
  return size <= largest ? size : static_cast<size_t>(rng->range(0, static_cast<int64_t>(largest)));
}
