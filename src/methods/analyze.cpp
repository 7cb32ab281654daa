#include "methods/analyze.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

#include "methods/registry.h"

namespace {

constexpr size_t kCopyBuffer = 8192;
constexpr size_t kMethodWordSize = 4;

// Low 16 bits of the little-endian method word; bytes 2 and 3 are not examined.
int16_t word_method(const unsigned char word[kMethodWordSize]) {
  return static_cast<int16_t>(word[0] | (word[1] << 8));
}

// Copies the rest of `source` into the temporary `target`, block by block;
// false (errno set) when a write fails.
bool copy_rest(FILE* source, FILE* target, unsigned char* buffer) {
  size_t n;
  while ((n = fread(buffer, 1, kCopyBuffer, source)) > 0)
    if (fwrite(buffer, 1, n, target) != n) return false;
  return true;
}

}  // namespace

int16_t decode_analyze(const FileEnv* env, const char* source, const char* destination) {
  FILE* in = fopen(source, "rb");
  unsigned char* buffer = static_cast<unsigned char*>(malloc(kCopyBuffer));
  if (in == nullptr) {
    free(buffer);
    console_printf(env->console, "Error: Cannot open %s\n", source);
    return kDecodeFailed;
  }
  if (buffer == nullptr) {
    fclose(in);
    console_printf(env->console, "Error: Out of memory \n");
    return kDecodeFailed;
  }
  // Nested wrappers are read in a loop: one name per level, one file for the
  // innermost stream.
  char temp[kTempNameSize];
  int16_t method = kMethodAnalyze;
  while (method == kMethodAnalyze) {
    unsigned char word[kMethodWordSize];
    if (!env->take_temp_name(env->owner, temp) ||
        fread(word, 1, kMethodWordSize, in) != kMethodWordSize) {
      fclose(in);
      free(buffer);
      return kDecodeFailed;
    }
    method = word_method(word);
  }
  if (!env->create_temp_file(env->owner, temp)) {
    fclose(in);
    free(buffer);
    return kDecodeFailed;
  }
  FILE* out = fopen(temp, "wb");
  bool written = false;
  if (out != nullptr) {
    written = copy_rest(in, out, buffer);
    int error = errno;
    if (fflush(out) != 0 && written) {
      written = false;
      error = errno;
    }
    if (fclose(out) != 0 && written) {
      written = false;
      error = errno;
    }
    if (!written) env->write_failed(env->owner, temp, error);
  }
  fclose(in);
  free(buffer);
  int16_t result = written ? decode_file(env, method, temp, destination) : kDecodeFailed;
  env->remove_temp(env->owner, temp);
  return result;
}

int16_t analyze_decode_stream(const Console* console, InStream* in, int64_t source_size,
                              OutStream* out) {
  int16_t method = kMethodAnalyze;
  while (method == kMethodAnalyze) {
    unsigned char word[kMethodWordSize];
    if (stream_read(in, word, kMethodWordSize) != kMethodWordSize) return kDecodeFailed;
    method = word_method(word);
    source_size -= static_cast<int64_t>(kMethodWordSize);
  }
  return decode_stream(console, method, in, source_size, out);
}
