#include "methods/analyze.h"

#include <stdio.h>
#include <stdlib.h>

#include "driver/cleanup.h"
#include "driver/console.h"
#include "driver/temp_names.h"
#include "methods/registry.h"

namespace {

constexpr size_t kCopyBuffer = 8192;
constexpr size_t kMethodWordSize = 4;

// Low 16 bits of the little-endian method word; bytes 2 and 3 are not examined.
int16_t word_method(const unsigned char word[kMethodWordSize]) {
  return static_cast<int16_t>(word[0] | (word[1] << 8));
}

// Copies the rest of `source` into `target`, block by block; writes are not checked.
void copy_rest(FILE* source, FILE* target, unsigned char* buffer) {
  size_t n;
  while ((n = fread(buffer, 1, kCopyBuffer, source)) > 0) fwrite(buffer, 1, n, target);
}

}  // namespace

int16_t decode_analyze(const char* source, const char* destination) {
  FILE* in = fopen(source, "rb");
  unsigned char* buffer = static_cast<unsigned char*>(malloc(kCopyBuffer));
  if (in == nullptr) {
    free(buffer);
    console_printf("Error: Cannot open %s\n", source);
    return 1;
  }
  if (buffer == nullptr) {
    fclose(in);
    console_printf("Error: Out of memory \n");
    return 1;
  }
  // Nested wrappers are read in a loop: one name per level, one file for the
  // innermost stream.
  char temp[kTempNameSize];
  int16_t method = kMethodAnalyze;
  while (method == kMethodAnalyze) {
    unsigned char word[kMethodWordSize];
    if (!take_temp_name(temp) || fread(word, 1, kMethodWordSize, in) != kMethodWordSize) {
      fclose(in);
      free(buffer);
      return 1;
    }
    method = word_method(word);
  }
  if (!create_temp_file(temp)) {
    fclose(in);
    free(buffer);
    return 1;
  }
  FILE* out = fopen(temp, "wb");
  if (out != nullptr) {
    copy_rest(in, out, buffer);
    fclose(out);
  }
  fclose(in);
  free(buffer);
  int16_t result = out != nullptr ? decode_file(method, temp, destination) : 1;
  cleanup_remove_temp(temp);
  return result;
}
