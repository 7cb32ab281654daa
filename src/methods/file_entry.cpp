/*
 * Runs a decoder core between a source and a destination. The small functions pass each call to
 * the env's own with its `owner`; run_file_entry uses them to open both ends, call the core and
 * close both, whatever the core returned.
 */
#include "methods/file_entry.h"

InStream* open_source(const FileEnv* env, const char* path, bool update, int64_t* size) {
  return env->open_source(env->owner, path, update, size);
}

void close_source(const FileEnv* env, InStream* in) { env->close_source(env->owner, in); }

OutStream* open_destination(const FileEnv* env, const char* path) {
  return env->open_destination(env->owner, path);
}

bool close_destination(const FileEnv* env, const char* path, OutStream* out) {
  return env->close_destination(env->owner, path, out);
}

DecodeResult run_file_entry(const FileEnv* env, const char* source, const char* destination,
                            EntrySource opening, EntryCore core, const void* context) {
  // Stays -1 for a core that is not `sized`: open_source is then handed nullptr.
  int64_t size = -1;
  InStream* in = open_source(env, source, opening.update, opening.sized ? &size : nullptr);
  if (in == nullptr) return decode_failed(DecodeMessage::kSourceUnreadable, source);
  OutStream* out = open_destination(env, destination);
  if (out == nullptr) {
    // The source is already open here, so this early return has to close it.
    close_source(env, in);
    return decode_failed(DecodeMessage::kDestinationUnwritable, destination);
  }
  DecodeResult result = core(context, env->console, in, size, out);
  close_destination(env, destination, out);
  close_source(env, in);
  return result;
}
