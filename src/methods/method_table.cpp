/*
 * Turns a method number into a table row by linear search, then calls through the row's file or
 * stream pointer and hands back its result unchanged. For method -2 that call comes back here: the
 * unwrapper receives the matching dispatcher as a callback, so the inner method is looked up in
 * the same table.
 */
#include "methods/method_table.h"

#include <string.h>

#include "methods/analyze.h"
#include "methods/history/decoder.h"
#include "methods/rle/decoder.h"
#include "methods/sixpack/decoder.h"
#include "methods/window/decoder.h"

// Method -2, the ANALYZE wrapper, decodes its inner stream through the
// dispatcher again.
DecodeResult decode_analyze(const FileEnv* env, const char* source, const char* destination) {
  return unwrap_analyze_file(env, source, destination, decode_file);
}

DecodeResult analyze_decode_stream(const Console* console, InStream* in, int64_t source_size,
                                   OutStream* out) {
  return unwrap_analyze_stream(console, in, source_size, out, decode_stream);
}

namespace {

// The expansion drops `encoder`, so the encoder names in the table need no declaration here.
#define TOVRA_DECODE_ROW(number, tag, cli_name, core, file_entry, encoder) \
  {number, tag, cli_name, core, file_entry},
const MethodInfo kMethods[] = {TOVRA_METHOD_TABLE(TOVRA_DECODE_ROW)};
#undef TOVRA_DECODE_ROW

}  // namespace

// The row lives in a static array, so the pointer stays valid and must not be freed.
const MethodInfo* find_method(int16_t method) {
  for (const MethodInfo& m : kMethods)
    if (m.number == method) return &m;
  return nullptr;
}

// The match is exact and case-sensitive; `name` must not be null.
const MethodInfo* find_method_by_name(const char* name) {
  for (const MethodInfo& m : kMethods)
    if (strcmp(m.cli_name, name) == 0) return &m;
  return nullptr;
}

const MethodInfo* method_rows(int* count) {
  *count = static_cast<int>(sizeof kMethods / sizeof kMethods[0]);
  return kMethods;
}

DecodeResult decode_file(const FileEnv* env, int16_t method, const char* source,
                         const char* destination) {
  const MethodInfo* m = find_method(method);
  // Method -1 has a row with a null entry, method 7 has no row; both stop here.
  if (m == nullptr || m->file_entry == nullptr) return decode_failed();
  return m->file_entry(env, source, destination);
}

DecodeResult decode_stream(const Console* console, int16_t method, InStream* in,
                           int64_t source_size, OutStream* out) {
  const MethodInfo* m = find_method(method);
  if (m == nullptr || m->core == nullptr) return decode_failed();
  return m->core(console, in, source_size, out);
}

// Needs no decoder: -1 still yields its tag.
const char* method_name(int16_t method) {
  const MethodInfo* m = find_method(method);
  return m != nullptr ? m->tag : "-UNKNOWN-";
}
