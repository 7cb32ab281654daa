/*
 * Maps a method number to its tag and file decoder through one constant table, which both public
 * functions search in the same way.
 */
#include "methods/registry.h"

#include "methods/analyze.h"
#include "methods/history/history_decoder.h"
#include "methods/rle/rle_decoder.h"
#include "methods/sixpack/decoder.h"
#include "methods/window/window_decoder.h"

namespace {

struct Method {
  int16_t number;
  const char* tag;
  DecoderEntry decode;  // nullptr: no decoder
};

// Rows are found by their stored number, not by position, so negative numbers work and the order
// is free. Numbers must stay unique, as the first match wins.
const Method kMethods[] = {
    {kMethodSixpack, "-SIXPACK-", decode_sixpack},
    {kMethodZeroEscapeRle, "-MOXRLE -", decode_zero_escape_rle},
    {kMethodEscapeByteRle, "-MOXRLE2-", decode_escape_byte_rle},
    {kMethodWindow, "-ZPW003 -", decode_window},
    {kMethodHistory, "-ZPW004A-", decode_history},
    {kMethodLiteralHistory, "-ZPW004B-", decode_literal_history},
    {kMethodCodedWindow, "-ZPW005 -", decode_coded_window},
    {kMethodAnalyze, "-ANALYZE-", decode_analyze},
    {kMethodStored, "-SOLID  -", nullptr},
};

const Method* find_method(int16_t number) {
  for (const Method& m : kMethods)
    if (m.number == number) return &m;
  return nullptr;
}

}  // namespace

int16_t decode_file(int16_t method, const char* source, const char* destination) {
  const Method* m = find_method(method);
  // The null test on `m` must come first: 7 has no row, while -1 has one without a decoder.
  if (m == nullptr || m->decode == nullptr) return 1;
  return m->decode(source, destination);
}

const char* method_name(int16_t method) {
  const Method* m = find_method(method);
  return m != nullptr ? m->tag : "-UNKNOWN-";
}
