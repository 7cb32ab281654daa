#include "methods/analyze.h"

#include <string.h>

#include "methods/method_numbers.h"

namespace {

constexpr size_t kMethodWordSize = 4;

// Low 16 bits of the little-endian method word; bytes 2 and 3 are not examined.
int16_t word_method(const unsigned char word[kMethodWordSize]) {
  return static_cast<int16_t>(word[0] | (word[1] << 8));
}

}  // namespace

DecodeResult unwrap_analyze_file(const FileEnv* env, const char* source, const char* destination,
                                 FileDispatch dispatch) {
  InStream* in = open_source(env, source, false, nullptr);
  if (in == nullptr) return decode_failed(DecodeMessage::kWrapperSourceUnreadable, source);
  // Nested wrappers are read in a loop: one name per level, one file for the
  // innermost stream.
  char temp[kTempNameSize];
  int16_t method = kMethodAnalyze;
  while (method == kMethodAnalyze) {
    unsigned char word[kMethodWordSize];
    if (!env->take_temp_name(env->owner, temp) ||
        stream_read(in, word, kMethodWordSize) != kMethodWordSize) {
      close_source(env, in);
      return decode_failed();
    }
    method = word_method(word);
  }
  if (!env->create_temp_file(env->owner, temp)) {
    close_source(env, in);
    return decode_failed();
  }
  // A temp that cannot be opened fails silently; one not written whole (the
  // env reports why) is not decoded.
  OutStream* out = open_destination(env, temp);
  bool written = false;
  if (out != nullptr) {
    stream_copy(in, out);
    written = close_destination(env, temp, out);
  }
  close_source(env, in);
  DecodeResult result = written ? dispatch(env, method, temp, destination) : decode_failed();
  env->remove_temp(env->owner, temp);
  // The inner decoder's words may name the temporary file, which is gone now.
  if (result.path == temp) {
    memcpy(result.temp_name, temp, kTempNameSize);
    result.path = nullptr;
  }
  return result;
}

DecodeResult unwrap_analyze_stream(const Console* console, InStream* in, int64_t source_size,
                                   OutStream* out, StreamDispatch dispatch) {
  int16_t method = kMethodAnalyze;
  while (method == kMethodAnalyze) {
    unsigned char word[kMethodWordSize];
    if (stream_read(in, word, kMethodWordSize) != kMethodWordSize) return decode_failed();
    method = word_method(word);
    source_size -= static_cast<int64_t>(kMethodWordSize);
  }
  return dispatch(console, method, in, source_size, out);
}
