/*
 * Opens an archive for the reading commands and gives access to its body. open_archive_input turns
 * a path or standard input into a seekable descriptor, finds and checks the archive header, then
 * fills in the fields, the extent and the comment. LibraryStream builds on that filled input: it
 * walks a plain body directly, while a solid one is decoded on a thread of its own and reaches the
 * walk through a pipe. The ArchiveInput must therefore outlive the stream.
 */
#include "tovra/read/input.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "archive/checksum.h"
#include "common/file_util.h"
#include "methods/method_table.h"
#include "tovra/shared/decode_words.h"
#include "tovra/shared/errors.h"
#include "tovra/shared/files.h"
#include "tovra/shared/method_names.h"
#include "tovra/shared/spool.h"

namespace {

// The comment is kept up to this size: a hostile length cannot fill memory.
constexpr int64_t kKeptComment = 1 << 20;

// Copies a stream that cannot seek (a pipe) into a private temporary without
// a name, so that nothing is left whatever happens; its descriptor, or -1 with
// the reason in `error`.
int spool(int from, std::string* error) {
  std::string dir = temporary_directory();
  int fd = private_temporary(dir);
  if (fd < 0) {
    *error = "cannot spool standard input into " + dir + ": " + error_text(errno);
    return -1;
  }
  uint8_t buffer[1 << 16];
  int64_t total = 0;
  for (;;) {
    ssize_t n = read(from, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      // A signal that interrupts the read is no failure: the same read is tried again.
      if (errno == EINTR) continue;
      *error = "cannot read: " + error_text(errno);
      close(fd);
      return -1;
    }
    total += n;
    // Checked before the write, so the temporary never grows past the limit however long the pipe
    // runs.
    if (total > kLargestFile) {
      *error = kTooLarge;
      close(fd);
      return -1;
    }
    if (!write_all(fd, buffer, static_cast<size_t>(n))) {
      *error = "cannot spool standard input into " + dir + ": " + error_text(errno);
      close(fd);
      return -1;
    }
  }
  return fd;
}

// One exit code serves every failure to open, I/O errors as well as files without an archive.
int fail(const std::string& command, const ArchiveInput& input, const std::string& reason) {
  cli_error(command, input.name + ": " + reason);
  return kExitNotArchive;
}

// The body checksum over the body as it lies in the file.
uint32_t body_checksum(const ArchiveInput& input) {
  auto stream = std::make_unique<RangeInStream>();
  range_in_init(stream.get(), &input.source, input.extent.body_begin, input.extent.body_end);
  ChecksumState sum;
  checksum_start(&sum);
  // Each refill exposes the next stretch of the body between next and end, so the sum is built
  // piece by piece without holding the body in memory.
  while (stream->in.refill(&stream->in))
    checksum_add(&sum, stream->in.next, static_cast<size_t>(stream->in.end - stream->in.next));
  return sum.sum;
}

}  // namespace

bool body_checksum_fails(const ArchiveInput& input) {
  // With check_body at 0 the body is not even read, and nothing counts as failed.
  return input.fields.check_body != 0 && body_checksum(input) != input.fields.body_checksum;
}

ArchiveInput::~ArchiveInput() {
  if (fd >= 0) close(fd);
}

int open_archive_input(const std::string& command, const std::string& path, ArchiveInput* input) {
  input->name = path == "-" ? "standard input" : path;
  int fd = open_input_path(path);
  if (fd < 0) return fail(command, *input, error_text(errno));
  struct stat info;
  if (fstat(fd, &info) != 0) {
    // Saved first, since close may change errno.
    int error = errno;
    close(fd);
    return fail(command, *input, error_text(error));
  }
  if (S_ISDIR(info.st_mode)) {
    close(fd);
    return fail(command, *input, error_text(EISDIR));
  }
  if (!S_ISREG(info.st_mode) || lseek(fd, 0, SEEK_CUR) < 0) {
    std::string error;
    int spooled = spool(fd, &error);
    // From here the spooled copy replaces the original descriptor, and fstat below takes size,
    // device and inode from that copy.
    close(fd);
    if (spooled < 0) return fail(command, *input, error);
    fd = spooled;
    fstat(fd, &info);
  }
  // From here the ArchiveInput's destructor closes the descriptor; the returns above had to close
  // it themselves, those below must not.
  input->fd = fd;
  input->device = info.st_dev;
  input->inode = info.st_ino;
  if (info.st_size > kLargestFile) return fail(command, *input, kTooLarge);
  input->source = fd_byte_source(fd, info.st_size);

  input->offset = find_archive(&input->source, ArchiveSearch::kAnyFile);
  if (input->offset < 0) return fail(command, *input, "holds no TOVRA archive");
  switch (read_archive_header(&input->source, input->offset, input->header)) {
    case HeaderCheck::kValid:
      break;
    case HeaderCheck::kNotArchive:
      return fail(command, *input,
                  "the archive header at offset " + std::to_string(input->offset) +
                      " is cut short or damaged");
    case HeaderCheck::kWrongVersion:
      return fail(command, *input,
                  "archive version " + std::to_string(read_archive_fields(input->header).version) +
                      ", only version 3 is read");
  }
  input->fields = read_archive_fields(input->header);
  input->extent = archive_extent(input->fields, input->offset, info.st_size);
  int64_t comment = input->extent.comment_end - input->extent.comment_begin;
  // Sized for the read, then cut to what source_read delivered. A comment of 3 MiB keeps its first
  // 1048576 bytes.
  input->comment.resize(static_cast<size_t>(std::min(comment, kKeptComment)));
  input->comment.resize(source_read(&input->source, input->extent.comment_begin,
                                    reinterpret_cast<uint8_t*>(&input->comment[0]),
                                    input->comment.size()));
  return kExitOk;
}

// Without a body stream from the caller, it makes its own over the body's range in the file.
LibraryStream::LibraryStream(const ArchiveInput& input, InStream* body)
    : input_(input), body_(body) {
  if (body_ == nullptr) {
    range_ = std::make_unique<RangeInStream>();
    range_in_init(range_.get(), &input.source, input.extent.body_begin, input.extent.body_end);
    body_ = &range_->in;
  }
  if (!input.solid()) {
    library_walk_init(&walk_, body_, input.body_size());
    return;
  }
  pipe_ = std::make_unique<BytePipe>();
  // The decoded length is not known here, so -1 is passed where a plain body gives its size.
  library_walk_init(&walk_, pipe_->reader(), -1);
  // The thread uses this object's members, so the object must stay where it is until finish has
  // joined it.
  decoder_ = std::thread([this] {
    const Console console = silent_console();
    decoded_ = decode_stream(&console, input_.fields.solid_method, body_, input_.body_size(),
                             pipe_->writer());
    // Marks the end of the decoded data for the walk, also when decoding failed.
    pipe_->close_writer();
  });
}

// Joins the decoder if nobody called finish: destroying a std::thread that is still joinable ends
// the program.
LibraryStream::~LibraryStream() {
  std::string ignored;
  finish(&ignored);
}

bool LibraryStream::finish(std::string* reason) {
  if (!finished_ && pipe_ != nullptr) {
    // Closed before the join, so that a decoder with output left does not wait for a reader that
    // has stopped. decoded_ is read only after the join, and finished_ lets finish be called
    // again.
    pipe_->close_reader();
    decoder_.join();
  }
  finished_ = true;
  if (pipe_ == nullptr || decoded_.status == kDecodeDone) return true;
  if (decodable_method(input_.fields.solid_method) == nullptr) {
    *reason = "no decoder for the solid method " + std::to_string(input_.fields.solid_method);
  } else {
    *reason = decode_reason(decoded_);
  }
  return false;
}
