// Reading any TOVRA archive from the CLI: a self-extracting file (archive at
// the first magic from offset 18300, as the self-extractor finds it) or an
// archive written alone (magic at offset 0).
#pragma once

#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

#include "archive/writer.h"

struct OpenedArchive : ArchiveFields {
  int64_t offset = 0;
  std::string comment;
  Bytes body;
  bool solid() const { return (flags & kFlagSolid) != 0; }
};

struct ListedMember : MemberFields {
  Bytes stored;  // as much of the member's data as the stream holds
};

// The archive in `path`; an error text in `error` when there is none.
std::optional<OpenedArchive> open_archive(const std::string& path, std::string* error);

// A scratch directory for decoding, entered for the life of the object so that
// the decoders' temporary files land there; removed with its contents after.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  bool ok() const { return !path_.empty(); }

 private:
  std::string path_;
  std::string previous_;
};

// Decodes `input` with `method` through the system's decoders (in the current
// directory); false when the decoder fails.
bool decode_bytes(int16_t method, const Bytes& input, Bytes* output);

// The members of a library stream. `corrupt` is set when the walk had to stop
// at a damaged record.
std::vector<ListedMember> read_library(const Bytes& library, bool* corrupt);

// False when the path is a directory or cannot be opened or read.
bool read_whole_file(const std::string& path, Bytes* out);
