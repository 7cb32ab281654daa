#include "methods/analyze.h"

#include <stdlib.h>

#include "methods/method_numbers.h"

namespace {

constexpr size_t kMethodWordSize = 4;

// Low 16 bits of the little-endian method word; bytes 2 and 3 are not examined.
int16_t word_method(const unsigned char word[kMethodWordSize]) {
  return static_cast<int16_t>(word[0] | (word[1] << 8));
}

// Copies the rest of `source` into `target`, as the source hands it out.
void copy_rest(InStream* source, OutStream* target) {
  while (source->next != source->end || source->refill(source)) {
    stream_write(target, source->next, static_cast<size_t>(source->end - source->next));
    source->next = source->end;
  }
}

}  // namespace

int16_t unwrap_analyze_file(const FileEnv* env, const char* source, const char* destination,
                            FileDispatch dispatch) {
  InStream* in = open_source(env, source, false, nullptr);
  if (in == nullptr) {
    console_printf(env->console, "Error: Cannot open %s\n", source);
    return kDecodeFailed;
  }
  // Nested wrappers are read in a loop: one name per level, one file for the
  // innermost stream.
  char temp[kTempNameSize];
  int16_t method = kMethodAnalyze;
  while (method == kMethodAnalyze) {
    unsigned char word[kMethodWordSize];
    if (!env->take_temp_name(env->owner, temp) ||
        stream_read(in, word, kMethodWordSize) != kMethodWordSize) {
      close_source(env, in);
      return kDecodeFailed;
    }
    method = word_method(word);
  }
  if (!env->create_temp_file(env->owner, temp)) {
    close_source(env, in);
    return kDecodeFailed;
  }
  // A temp that cannot be opened fails silently; one not written whole (the
  // env reports why) is not decoded.
  OutStream* out = open_destination(env, temp);
  bool written = false;
  if (out != nullptr) {
    copy_rest(in, out);
    written = close_destination(env, temp, out);
  }
  close_source(env, in);
  int16_t result = written ? dispatch(env, method, temp, destination) : kDecodeFailed;
  env->remove_temp(env->owner, temp);
  return result;
}

int16_t unwrap_analyze_stream(const Console* console, InStream* in, int64_t source_size,
                              OutStream* out, StreamDispatch dispatch) {
  int16_t method = kMethodAnalyze;
  while (method == kMethodAnalyze) {
    unsigned char word[kMethodWordSize];
    if (stream_read(in, word, kMethodWordSize) != kMethodWordSize) return kDecodeFailed;
    method = word_method(word);
    source_size -= static_cast<int64_t>(kMethodWordSize);
  }
  return dispatch(console, method, in, source_size, out);
}
