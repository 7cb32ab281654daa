#include "methods/decode.h"

InStream* open_source(const FileEnv* env, const char* path, bool update, int64_t* size) {
  return env->open_source(env->owner, path, update, size);
}

void close_source(const FileEnv* env, InStream* in) { env->close_source(env->owner, in); }

OutStream* open_destination(const FileEnv* env, const char* path) {
  return env->open_destination(env->owner, path);
}

void close_destination(const FileEnv* env, const char* path, OutStream* out) {
  env->close_destination(env->owner, path, out);
}
