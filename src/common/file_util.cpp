#include "common/file_util.h"

int64_t stream_size(FILE* file) {
  off_t here = ftello(file);
  if (here < 0 || fseeko(file, 0, SEEK_END) != 0) return -1;
  off_t size = ftello(file);
  fseeko(file, here, SEEK_SET);
  return static_cast<int64_t>(size);
}

int64_t file_size(const char* path) {
  FILE* file = fopen(path, "rb");
  if (file == nullptr) return 0;
  int64_t size = stream_size(file);
  fclose(file);
  return size < 0 ? 0 : size;
}
