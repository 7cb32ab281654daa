/*
 * Writes the output front to back, except for the archive header, which is filled in last because
 * it holds the body's checksum. PackWriter::run sets the order: program and size checks, output,
 * program and comment, members, the solid pass if asked for, header, commit. Jobs turn members
 * into PackedMember results, and write_members takes these in member order and puts them into one
 * BodyWriter. The jobs share with the writer the plan, the per-member progress counters and the
 * cancel flag. A step that fails returns false, which ends the run.
 */
#include "tovra/pack/writer.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <thread>

#include "archive/checksum.h"
#include "archive/format.h"
#include "archive/scan.h"
#include "archive/writer.h"
#include "common/byte_source.h"
#include "common/file_util.h"
#include "methods/best_encoders.h"
#include "methods/encoders.h"
#include "methods/method_table.h"
#include "tovra/pack/body_writer.h"
#include "tovra/pack/member.h"
#include "tovra/pack/program_notes.h"
#include "tovra/pack/targets.h"
#include "tovra/shared/errors.h"
#include "tovra/shared/files.h"
#include "tovra/shared/names.h"
#include "tovra/shared/ordered_jobs.h"
#include "tovra/shared/output_file.h"
#include "tovra/shared/progress.h"
#include "tovra/shared/spool.h"

namespace {

constexpr size_t kCopyBlock = 1 << 18;
// How far compression may run ahead of the writer, per thread: past a member
// that takes long, the other threads go on with the members behind it, as
// long as the results waiting stay few and small in memory.
constexpr size_t kAheadMembers = 256;
// Divided by 256 members this is 16 KiB each, so files under 7,936 bytes (2 * 7,936 + 512 =
// 16,384) reach the count limit first and larger ones the byte limit, unless kSpoolMemory caps the
// estimate lower.
constexpr uint64_t kAheadBytes = uint64_t{4} << 20;

// What a member's result may hold in memory while it waits: its compressed
// bytes, at most its size unless a method is forced (then at most twice
// that), and never more than the spool keeps in memory.
uint64_t waiting_memory(int64_t size) {
  return std::min<uint64_t>(2 * static_cast<uint64_t>(size) + 512, kSpoolMemory);
}

void say_error(const std::string& line) { cli_error("pack", line); }

std::string directory_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// ---- The program in front ----

struct Program {
  ByteSource source{};
  // Owned here, and -1 for the built-in program, which is read from memory. The source reads
  // through it, so it must stay open until write_front is done.
  int fd = -1;
  ~Program() {
    if (fd >= 0) close(fd);
  }
};

bool open_program(const PackPlan& plan, Program* program, std::string* error) {
  const std::string& stub = plan.stub;
  std::string shown = stub.empty() ? "the built-in program" : display_path(stub);
  if (stub.empty()) {
    const EmbeddedProgram& built_in = plan.program != nullptr ? *plan.program : host_program();
    program->source = memory_byte_source(built_in.bytes, built_in.size);
  } else {
    program->fd = open(stub.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (program->fd < 0 || fstat(program->fd, &info) != 0) {
      *error = shown + ": " + error_text(errno);
      return false;
    }
    if (!S_ISREG(info.st_mode)) {
      *error = shown + ": " + error_text(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
      return false;
    }
    program->source = fd_byte_source(program->fd, info.st_size);
  }
  // The search for the archive starts at kScanStart and would stop at a match inside the program,
  // before it came to the real archive.
  int64_t at = scan_for_archive(&program->source, kScanStart, program->source.size);
  if (at >= 0) {
    *error = shown + ": the program holds the archive magic at offset " + std::to_string(at) +
             ", so the archive after it would not be found";
    return false;
  }
  return true;
}

// ---- The whole file ----

class PackWriter {
 public:
  explicit PackWriter(const PackPlan& plan)
      : plan_(plan),
        output_name_(plan.output == "-" ? "standard output" : display_path(plan.output)) {}
  // Without sequential_, fd_ belongs to output_ and must not be closed here. stream_fd_ is not
  // owned either: it is standard output or output_'s file.
  ~PackWriter() {
    if (fd_ >= 0 && sequential_) close(fd_);
    if (library_fd_ >= 0) close(library_fd_);
  }
  bool run(PackWritten* written);

 private:
  bool check_sizes_known_now();
  bool open_output();
  bool write_front();
  bool write_members(BodyWriter* target);
  bool write_member(size_t index, PackedMember* packed, BodyWriter* target);
  bool copy_stored(size_t index, BodyWriter* target);
  bool compress_library(BodyWriter* library, BodyWriter* body);
  // Whether a size is one the format can hold; else says so of what `what()`
  // names (built only then).
  template <typename What>
  bool fits(int64_t size, const What& what);
  bool finish_output();
  uint64_t done() const;
  void show_progress();
  // The file a body writer writes, for messages.
  std::string where_written(const BodyWriter* target) const;

  const PackPlan& plan_;
  const std::string output_name_;  // the output as messages name it
  Program program_;
  int64_t program_size_ = 0;  // with its padding
  int64_t body_start_ = 0;
  OutputFile output_;
  // Standard output, or a device or FIFO at the name: the file is made in a
  // temporary (its parts are written out of order) and copied out at the end.
  bool sequential_ = false;
  int stream_fd_ = -1;
  int fd_ = -1;
  int library_fd_ = -1;
  std::unique_ptr<BodyWriter> library_;  // the library stream of a solid body
  std::string spool_directory_;
  std::unique_ptr<ProgressLine> progress_;
  // Input bytes read of each member in flight, by member number modulo
  // done_slots_ (more than can be in flight).
  std::unique_ptr<std::atomic<uint64_t>[]> member_done_;
  size_t done_slots_ = 1;
  std::atomic<uint64_t>& done_of(size_t index) { return member_done_[index % done_slots_]; }
  size_t first_pending_ = 0;    // the next member to write
  size_t submitted_ = 0;        // members handed to the threads
  uint64_t written_input_ = 0;  // input bytes of the members written
  std::atomic<bool> cancelled_{false};
};

std::string PackWriter::where_written(const BodyWriter* target) const {
  if (library_ != nullptr && target == library_.get())
    return display_path(spool_directory_) + ": the solid body's temporary file";
  return sequential_ ? std::string("a temporary file in ") + display_path(spool_directory_)
                     : output_name_;
}

// Adds the counters of the members in flight to the sizes of those written. Relaxed loads will do,
// since the sum is for display and a slightly old value does no harm.
uint64_t PackWriter::done() const {
  uint64_t sum = written_input_;
  for (size_t i = first_pending_; i < submitted_; ++i)
    sum += member_done_[i % done_slots_].load(std::memory_order_relaxed);
  return sum;
}

void PackWriter::show_progress() {
  if (!progress_->enabled()) return;
  std::string item = first_pending_ < plan_.members.size()
                         ? display_path(plan_.members[first_pending_].input.path)
                         : "";
  progress_->set(done(), item);
}

template <typename What>
bool PackWriter::fits(int64_t size, const What& what) {
  // A size of exactly kLargestFile passes. For a larger one progress_ must exist, which is why run
  // creates it before the first size check.
  if (size <= kLargestFile) return true;
  progress_->clear();
  say_error(what() + " would be " + human_size(static_cast<uint64_t>(size)) +
            ", 2 GiB or more, which the format cannot hold (its sizes and offsets are signed "
            "32-bit); nothing was written");
  return false;
}

// With every member stored, the sizes are known before anything is read.
bool PackWriter::check_sizes_known_now() {
  if (plan_.method != MemberMethod::kStored) return true;
  // A stored member takes its record and its bytes, so the sum is exact. Inside a solid body the
  // library starts at 0; otherwise the program, header and comment in front count too, through
  // body_start_. Other methods are checked in write_member as their results arrive.
  int64_t library = 0;
  for (const PackMember& m : plan_.members) library += kMemberHeaderSize + m.input.size;
  if (plan_.solid_method)
    return fits(library,
                [&] { return output_name_ + ": the library stream inside its solid body"; });
  return fits(body_start_ + library, [&] { return output_name_ + ": the file"; });
}

// Ends with fd_ open on a file that can be written at any offset, and with spool_directory_ set.
// An ordinary output lends its own descriptor and has its temporaries in its own directory; for a
// sequential one fd_ is a temporary that finish_output copies to stream_fd_.
bool PackWriter::open_output() {
  std::string error;
  if (plan_.output != "-") {
    if (!output_.open(plan_.output, &error)) {
      say_error(output_name_ + ": " + error);
      return false;
    }
    if (!output_.sequential()) {
      fd_ = fileno(output_.file());
      spool_directory_ = directory_of(plan_.output);
      return true;
    }
  }
  sequential_ = true;
  stream_fd_ = plan_.output == "-" ? STDOUT_FILENO : fileno(output_.file());
  spool_directory_ = temporary_directory();
  fd_ = private_temporary(spool_directory_);
  if (fd_ < 0) {
    say_error(display_path(spool_directory_) + ": a temporary file: " + error_text(errno));
    return false;
  }
  return true;
}

bool PackWriter::write_front() {
  int error = 0;
  if (!plan_.archive_only) {
    std::unique_ptr<uint8_t[]> block(new uint8_t[kCopyBlock]);
    for (int64_t at = 0; at < program_.source.size;) {
      size_t n = source_read(&program_.source, at, block.get(), kCopyBlock);
      if (n == 0) {
        say_error(display_path(plan_.stub) + ": " + error_text(EIO));
        return false;
      }
      if (!write_all_at(fd_, at, block.get(), n, &error)) break;
      at += static_cast<int64_t>(n);
    }
    // Zero padding up to the scan start: a hole reads as zeros.
    if (error == 0 && ftruncate(fd_, program_size_) != 0) error = errno;
  }
  // The header's bytes are skipped and stay a gap until run fills them, once the body's checksum
  // is known.
  int64_t comment_at = program_size_ + kArchiveHeaderSize;
  if (error == 0)
    write_all_at(fd_, comment_at, reinterpret_cast<const uint8_t*>(plan_.comment.data()),
                 plan_.comment.size(), &error);
  if (error != 0) {
    say_error(output_name_ + ": " + error_text(error));
    return false;
  }
  return true;
}

// Copies a file as it is, read from its path block by block. Its checksum is not known until the
// last byte, so the record's room is filled with zeros first and patched at the end.
bool PackWriter::copy_stored(size_t index, BodyWriter* target) {
  const PackMember& m = plan_.members[index];
  const std::string shown = display_path(m.input.path);
  int fd = open(m.input.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    progress_->clear();
    say_error(shown + ": " + error_text(errno));
    return false;
  }
  int64_t record_at = target->position();
  stream_fill(target->out(), 0, kMemberHeaderSize);
  ChecksumState sum;
  checksum_start(&sum);
  std::unique_ptr<uint8_t[]> block(new uint8_t[kCopyBlock]);
  int error = 0;
  bool shrank = false;
  // Reads stop at the planned size (600,000 bytes are asked for as 262,144, 262,144 and 75,712),
  // so a file that grew is cut there. One that ends early is an error, because its record would
  // promise more bytes than follow.
  for (int64_t at = 0; at < m.input.size;) {
    size_t want = std::min<int64_t>(kCopyBlock, m.input.size - at);
    ssize_t n = pread(fd, block.get(), want, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : 0;
      shrank = n == 0;
      break;
    }
    checksum_add(&sum, block.get(), static_cast<size_t>(n));
    stream_write(target->out(), block.get(), static_cast<size_t>(n));
    at += n;
    uint64_t d = static_cast<uint64_t>(at);
    // pack_member was given this counter too and may have moved it ahead already, so it is raised
    // but not lowered; otherwise the progress would jump back.
    if (d > done_of(index).load(std::memory_order_relaxed)) done_of(index).store(d);
    show_progress();
  }
  close(fd);
  if (error != 0 || shrank) {
    progress_->clear();
    say_error(shown + ": " + (shrank ? "it became shorter while it was read" : error_text(error)));
    return false;
  }
  uint8_t record[kMemberHeaderSize];
  // Stored bytes are the content itself, so both checksums are the same sum.
  encode_member_header(m.stored_name, kMethodValueStored, static_cast<int32_t>(m.input.size),
                       sum.sum, sum.sum, record);
  target->patch(record_at, record, sizeof record);
  return true;
}

bool PackWriter::write_member(size_t index, PackedMember* packed, BodyWriter* target) {
  const PackMember& m = plan_.members[index];
  if (!packed->error.empty()) {
    progress_->clear();
    say_error(packed->error);
    return false;
  }
  if (packed->store) {
    if (!copy_stored(index, target)) return false;
  } else {
    Spool* spool = packed->spool.get();
    // Comes before the cast to 32 bits below, which would garble a larger size.
    if (!fits(static_cast<int64_t>(spool->size()), [&] {
          return display_path(m.input.path) + ": compressed with " +
                 find_method(packed->method)->cli_name + ", it";
        }))
      return false;
    uint8_t record[kMemberHeaderSize];
    encode_member_header(m.stored_name, packed->method, static_cast<int32_t>(spool->size()),
                         spool->checksum(), packed->content_checksum, record);
    stream_write(target->out(), record, sizeof record);
    if (!spool->copy_to(target->out())) {
      progress_->clear();
      say_error(display_path(spool_directory_) +
                ": a temporary file: " + error_text(spool->error()));
      return false;
    }
  }
  packed->spool.reset();
  // The member now counts as written: its size moves into written_input_, done() starts behind it,
  // and its slot returns to 0 for the member done_slots_ further on.
  written_input_ += static_cast<uint64_t>(m.input.size);
  first_pending_ = index + 1;
  done_of(index).store(0);
  // A full disk stays full: no member more is compressed for nothing.
  if (target->error() != 0) {
    progress_->clear();
    say_error(where_written(target) + ": " + error_text(target->error()));
    return false;
  }
  // Checked after each member, so an oversized run ends at the first one past the limit. The
  // library starts at 0 in a file of its own, so body_start_ does not count there.
  if (plan_.solid_method)
    return fits(target->position(), [&] { return output_name_ + ": the library stream"; });
  return fits(body_start_ + target->position(), [&] { return output_name_ + ": the file"; });
}

bool PackWriter::write_members(BodyWriter* target) {
  // Stored members need no compression, so no thread beside the writer.
  const unsigned threads = plan_.method == MemberMethod::kStored ? 1 : plan_.threads;
  // The writer only copies; every thread of -j compresses.
  OrderedJobs<PackedMember> jobs(threads > 1 ? threads + 1 : 1);
  // If workers() is 0, the limits become 1 member and 0 bytes, so each result is taken right after
  // its submission.
  const size_t most_members = std::max<size_t>(1, kAheadMembers * jobs.workers());
  const uint64_t most_bytes = kAheadBytes * jobs.workers();
  std::deque<uint64_t> waiting;  // the memory each result in flight may hold
  uint64_t waiting_bytes = 0;
  // Takes the oldest result and writes it. `waiting` must stay in step with `jobs`, one entry
  // pushed per submit and popped per take, and first_pending_ is the taken member's number because
  // results come in the order of submission.
  auto take = [&]() {
    PackedMember packed = jobs.take([this] { show_progress(); });
    waiting_bytes -= waiting.front();
    waiting.pop_front();
    bool ok = write_member(first_pending_, &packed, target);
    show_progress();
    return ok;
  };
  // Whatever ends the loop, the threads start no more work.
  struct Cancel {
    std::atomic<bool>* flag;
    // `cancel` is declared after `jobs` and so destroyed before it: the flag is up by the time
    // `jobs` goes, and compression still running after a failure can stop early.
    ~Cancel() { flag->store(true); }
  } cancel{&cancelled_};
  bool ok = true;
  while (submitted_ < plan_.members.size() && ok) {
    size_t index = submitted_++;
    uint64_t memory = waiting_memory(plan_.members.file_size(index));
    waiting.push_back(memory);
    waiting_bytes += memory;
    jobs.submit([this, index] {
      return pack_member(plan_, plan_.members[index], spool_directory_, &done_of(index),
                         &cancelled_);
    });
    // The limits are tested after the submit, so a member that exceeds the byte limit by itself
    // still goes through, and is written before another is submitted.
    while (ok && jobs.pending() &&
           (jobs.pending_count() >= most_members || waiting_bytes >= most_bytes))
      ok = take();
  }
  while (ok && jobs.pending()) ok = take();
  return ok;
}

// The second pass of a solid run: encodes the library file as one stream into the body. `library`
// must be finished first, so that the file holds the bytes its position counts.
bool PackWriter::compress_library(BodyWriter* library, BodyWriter* body) {
  FileSource source(library_fd_, library->position());
  std::atomic<uint64_t> read{0};
  source.done = &read;
  progress_ = std::make_unique<ProgressLine>(plan_.quiet, static_cast<uint64_t>(source.size));
  bool encoded;
  {
    // The solid body is one stream: one thread, the progress line beside it.
    std::atomic<bool> finished{false};
    // Encoding blocks this thread, so another one redraws the line every 100 ms. `finished` must
    // be set before the join, which would otherwise wait forever, and this thread leaves progress_
    // alone until after it.
    std::thread shower;
    if (progress_->enabled())
      shower = std::thread([&] {
        while (!finished.load()) {
          progress_->set(read.load(), "the solid body");
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
      });
    encoded = choose_encoder(*plan_.solid_method, plan_.best)(&source.input, body->out());
    finished = true;
    if (shower.joinable()) shower.join();
  }
  progress_->clear();
  if (source.error != 0 || source.shrank || !encoded) {
    // A read error is named as it is. A source cut short under an encoder that still finished
    // gives EIO, and an encoder that failed without a read error gives ENOMEM.
    say_error(display_path(spool_directory_) + ": the solid body's temporary file: " +
              error_text(source.error != 0 ? source.error
                         : encoded         ? EIO
                                           : ENOMEM));
    return false;
  }
  return true;
}

bool PackWriter::finish_output() {
  std::string error;
  if (!sequential_) {
    if (!output_.commit(plan_.archive_only ? 0666 : 0777, &error)) {
      say_error(output_name_ + ": " + error);
      return false;
    }
    return true;
  }
  // Nothing has reached the stream before this point, so a run that failed earlier has sent it no
  // bytes.
  std::unique_ptr<uint8_t[]> block(new uint8_t[kCopyBlock]);
  for (off_t at = 0;;) {
    ssize_t n = pread(fd_, block.get(), kCopyBlock, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      say_error(display_path(spool_directory_) + ": a temporary file: " + error_text(errno));
      return false;
    }
    if (n == 0) break;
    if (!write_all(stream_fd_, block.get(), static_cast<size_t>(n))) {
      int write_error = errno;
      say_error(output_name_ + ": " + error_text(write_error));
      return false;
    }
    at += n;
  }
  if (plan_.output != "-" && !output_.commit(0, &error)) {
    say_error(output_name_ + ": " + error);
    return false;
  }
  return true;
}

bool PackWriter::run(PackWritten* written) {
  std::string error;
  if (!plan_.archive_only && !open_program(plan_, &program_, &error)) {
    say_error(error);
    return false;
  }
  if (!plan_.archive_only && !plan_.stub.empty() && !plan_.quiet)
    say_error(stub_note(plan_.stub, &program_.source));
  // A shorter program is padded up to kScanStart, because the search for the archive begins there;
  // a longer one is followed directly by the header.
  if (!plan_.archive_only) program_size_ = std::max<int64_t>(program_.source.size, kScanStart);
  body_start_ = program_size_ + kArchiveHeaderSize + static_cast<int64_t>(plan_.comment.size());
  uint64_t total = 0;
  for (const PackMember& m : plan_.members) total += static_cast<uint64_t>(m.input.size);
  progress_ = std::make_unique<ProgressLine>(plan_.quiet, total);
  // The 1 added keeps the count above 0, which the modulo in done_of could not take. On 4 threads,
  // 3 members give 4 slots and 5,000 give 256 * 5 + 1 = 1,281.
  done_slots_ = std::min<size_t>(plan_.members.size(), kAheadMembers * (plan_.threads + 1)) + 1;
  member_done_.reset(new std::atomic<uint64_t>[done_slots_]());
  if (!check_sizes_known_now() || !open_output() || !write_front()) return false;

  BodyWriter body(fd_, body_start_);
  if (plan_.solid_method) {
    library_fd_ = private_temporary(spool_directory_);
    if (library_fd_ < 0) {
      say_error(display_path(spool_directory_) + ": a temporary file: " + error_text(errno));
      return false;
    }
    library_ = std::make_unique<BodyWriter>(library_fd_, 0);
  }
  BodyWriter* target = library_ ? library_.get() : &body;
  if (!write_members(target)) return false;
  progress_->clear();
  if (!target->finish()) {
    say_error(where_written(target) + ": " + error_text(target->error()));
    return false;
  }
  if (library_ && !compress_library(library_.get(), &body)) return false;
  if (!body.finish()) {
    say_error(output_name_ + ": " + error_text(body.error()));
    return false;
  }
  // A solid body's size is not known until it has been encoded, so this check comes late.
  if (!fits(body_start_ + body.position(), [&] { return output_name_ + ": the file"; }))
    return false;

  ArchiveFields fields = {kArchiveVersion, 0, 0,
                          body.checksum(), 1, static_cast<int32_t>(plan_.comment.size())};
  if (plan_.solid_method) {
    fields.flags = kFlagSolid;
    fields.solid_method = *plan_.solid_method;
  }
  uint8_t header[kArchiveHeaderSize];
  write_archive_fields(fields, header);
  int write_error = 0;
  if (!write_all_at(fd_, program_size_, header, sizeof header, &write_error)) {
    say_error(output_name_ + ": " + error_text(write_error));
    return false;
  }
  // The difference is the header and the comment, so the program and its padding stay out of the
  // count.
  written->archive = body_start_ - program_size_ + body.position();
  written->body = body.position();
  return finish_output();
}

}  // namespace

bool write_pack(const PackPlan& plan, PackWritten* written) {
  PackWriter writer(plan);
  return writer.run(written);
}
