// A file that the CLI writes (a decoded or encoded stream, a packed archive).
// A new name, or a regular file at it, is written to an exclusive temporary
// beside it and renamed into place only when complete, so that a failure
// leaves the old file as it was and nothing half-written; a link at the name
// is replaced, never followed. What is not a file (a character device, a FIFO,
// a socket) is written where it stands: replacing it would take it from its
// other users. "-" is standard output.
#pragma once

#include <stdio.h>
#include <sys/stat.h>

#include <string>

#include "common/stream.h"

enum class OutputPlace : unsigned char {
  kStandardOutput,  // "-"
  kReplaced,        // a temporary renamed over the name
  kInPlace,         // opened and written as it stands
};

// What stands at a named output, looked at through links.
struct OutputTarget {
  OutputPlace place = OutputPlace::kReplaced;
  bool existing_file = false;  // a regular file, to be replaced
  std::string refusal;         // why nothing may be written there (a directory, a block device)
};
OutputTarget output_target(const std::string& path);

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // False with the reason in `error`.
  bool open(const std::string& path, std::string* error);
  FILE* file() { return file_; }
  OutStream* stream() { return &writer_.out; }
  // Written front to back only: standard output, or a file written in place.
  bool sequential() const { return place_ != OutputPlace::kReplaced; }
  // Every write checked; `mode` given to a replaced file, which is renamed
  // into place.
  bool commit(mode_t mode, std::string* error);
  // Whether `path` names the file that `info` (from fstat) describes.
  static bool same_file(const std::string& path, const struct stat& info);

 private:
  bool open_in_place(const std::string& path, bool* replace_instead, std::string* error);
  bool open_temporary(const std::string& path, std::string* error);

  std::string path_;
  std::string temporary_;
  FILE* file_ = nullptr;
  int slot_ = -1;
  OutputPlace place_ = OutputPlace::kReplaced;
  FileOutStream writer_{};
};
