// An archive as the CLI reads it: a file (or standard input, spooled to a
// private temporary when it cannot seek) read in place through the one
// archive reader, never whole into memory and never run.
#pragma once

#include <stdint.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <thread>

#include "archive/format.h"
#include "archive/reader.h"
#include "common/byte_source.h"
#include "methods/decode_result.h"
#include "tovra/shared/pipe.h"

struct ArchiveInput {
  ArchiveInput() = default;
  ArchiveInput(const ArchiveInput&) = delete;
  ArchiveInput& operator=(const ArchiveInput&) = delete;
  ~ArchiveInput();

  std::string name;  // as it appears in messages
  int fd = -1;
  dev_t device = 0;
  ino_t inode = 0;
  ByteSource source{};
  int64_t offset = 0;  // of the archive header
  uint8_t header[kArchiveHeaderSize] = {};
  ArchiveFields fields{};
  ArchiveExtent extent{};
  std::string comment;  // the comment's bytes
  bool solid() const { return archive_is_solid(fields); }
  int64_t body_size() const { return extent.body_end - extent.body_begin; }
};

// Opens `path` ("-": standard input) and reads the archive in it. On failure
// prints "tovra COMMAND: FILE: reason" and returns the exit code (2: not a
// readable TOVRA archive); 0 when `input` is ready.
int open_archive_input(const std::string& command, const std::string& path, ArchiveInput* input);

// Whether the body's checksum is to be tested and differs, from a read of the
// whole body for it alone.
bool body_checksum_fails(const ArchiveInput& input);

// The library stream of an archive, walked front to back: the body itself, or
// the body decoded as it is walked (solid), by a thread of its own. The body
// is read from `body` when given (it must outlive the stream), else from the
// file in blocks of its own.
class LibraryStream {
 public:
  explicit LibraryStream(const ArchiveInput& input, InStream* body = nullptr);
  ~LibraryStream();
  LibraryStream(const LibraryStream&) = delete;
  LibraryStream& operator=(const LibraryStream&) = delete;

  LibraryWalk* walk() { return &walk_; }
  // Where a member's data begin in the file (plain bodies only): the walk's
  // position behind its record.
  int64_t file_offset() const { return input_.extent.body_begin + walk_.position; }
  // Ends the walk; for a solid body, waits for its decoder. False when the
  // solid body did not decode, with the decoder's words in `reason`.
  bool finish(std::string* reason);

 private:
  const ArchiveInput& input_;
  LibraryWalk walk_{};
  std::unique_ptr<RangeInStream> range_;
  InStream* body_;
  std::unique_ptr<BytePipe> pipe_;
  std::thread decoder_;
  DecodeResult decoded_ = decode_done();
  bool finished_ = false;
};
