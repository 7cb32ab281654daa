// A file that the CLI writes (a decoded or encoded stream, a packed archive):
// written to an exclusive temporary beside its final name and renamed into
// place only when complete, so that a failure leaves the old file as it was
// and nothing half-written. "-" is standard output.
#pragma once

#include <stdio.h>
#include <sys/stat.h>

#include <string>

#include "common/stream.h"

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
  // Every write checked; `mode` given to the file; renamed into place.
  bool commit(mode_t mode, std::string* error);
  // Whether `path` names the file that `info` (from fstat) describes.
  static bool same_file(const std::string& path, const struct stat& info);

 private:
  std::string path_;
  std::string temporary_;
  FILE* file_ = nullptr;
  int slot_ = -1;
  bool to_stdout_ = false;
  FileOutStream writer_{};
};
