#include <errno.h>

#include "methods/decode.h"

FILE* open_destination(const FileEnv* env, const char* path) {
  return env->open_destination(env->owner, path);
}

void close_destination(const FileEnv* env, const char* path, FILE* file, FileOutStream* writer) {
  bool written = file_out_finish(writer);
  int error = writer->write_error;
  if (written && fflush(file) != 0) {
    written = false;
    error = errno;
  }
  if (fclose(file) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) env->write_failed(env->owner, path, error);
}
