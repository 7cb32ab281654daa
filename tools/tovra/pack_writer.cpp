#include "tovra/pack_writer.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "archive/checksum.h"
#include "archive/format.h"
#include "archive/scan.h"
#include "archive/writer.h"
#include "common/byte_source.h"
#include "methods/encoders.h"
#include "methods/method_table.h"
#include "methods/registry.h"
#include "tovra/cli.h"
#include "tovra/names.h"
#include "tovra/ordered_jobs.h"
#include "tovra/output_file.h"
#include "tovra/progress.h"
#include "tovra/spool.h"

extern const unsigned char kEmbeddedStub[];
extern const size_t kEmbeddedStubSize;

namespace {

constexpr size_t kReadBlock = 1 << 16;
// A member's compressed bytes are kept in memory up to this, then in a file:
// with two results waiting per thread, a few MiB per thread at most.
constexpr size_t kSpoolMemory = 1 << 20;
constexpr size_t kBodyBuffer = 1 << 20;
constexpr size_t kCopyBlock = 1 << 18;

void say_error(const std::string& line) { cli_error("pack", line); }

std::string temporary_directory() {
  const char* dir = getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

// Gives the directory for temporaries beside the output: `dir/out` gives `dir`, `out` gives `.`,
// and `/out` gives `/`, where a plain cut would leave an empty string.
std::string directory_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool write_at(int fd, int64_t offset, const uint8_t* data, size_t count, int* error) {
  while (count > 0) {
    ssize_t n = pwrite(fd, data, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = n < 0 ? errno : EIO;
      return false;
    }
    data += n;
    offset += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

// ---- A file read as an encoder's input ----

// Reads `size` bytes of `fd` from its start, once or again after a rewind.
// The content checksum covers each byte once, on the first pass that reaches
// it; `done` follows that pass for the progress line.
struct FileSource {
  EncoderInput input{};
  InStream in{};
  int fd = -1;
  int64_t size = 0;
  int64_t offset = 0;  // of the next read
  int64_t summed = 0;  // bytes the checksum covers
  ChecksumState content{};
  std::atomic<uint64_t>* done = nullptr;
  const std::atomic<bool>* cancelled = nullptr;
  const Spool* stop = nullptr;  // the input ends once this spool is over its limit
  bool shrank = false;          // the file ended before `size` bytes
  int error = 0;
  uint8_t buffer[kReadBlock];

  static bool refill(InStream* in) {
    FileSource* s = static_cast<FileSource*>(in->context);
    if (s->stop != nullptr && s->stop->over_limit()) return false;
    if (s->cancelled != nullptr && s->cancelled->load(std::memory_order_relaxed)) return false;
    if (s->offset >= s->size) return false;
    size_t want = std::min<int64_t>(kReadBlock, s->size - s->offset);
    ssize_t n;
    do {
      n = pread(s->fd, s->buffer, want, static_cast<off_t>(s->offset));
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
      if (n < 0) s->error = errno;
      if (n == 0) s->shrank = true;
      return false;
    }
    int64_t end = s->offset + n;
    if (end > s->summed) {
      checksum_add(&s->content, s->buffer + (s->summed - s->offset),
                   static_cast<size_t>(end - s->summed));
      s->summed = end;
      if (s->done != nullptr) s->done->store(static_cast<uint64_t>(end), std::memory_order_relaxed);
    }
    s->offset = end;
    in->next = s->buffer;
    in->end = s->buffer + n;
    return true;
  }

  static bool rewind(EncoderInput* input) {
    FileSource* s = static_cast<FileSource*>(input->context);
    s->offset = 0;
    s->in.next = s->in.end = s->buffer;
    return true;
  }

  FileSource(int file, int64_t bytes) : fd(file), size(bytes) {
    checksum_start(&content);
    in.next = in.end = buffer;
    in.refill = refill;
    in.context = this;
    input.in = &in;
    input.rewind = rewind;
    input.context = this;
  }
};

// ---- One member, on a thread of the pool ----

struct PackedMember {
  bool store = true;  // copied from its file as it is, by the writer
  int16_t method = 0;
  std::unique_ptr<Spool> spool;  // the stored bytes of a compressed member
  uint32_t content_checksum = 0;
  std::string error;  // "FILE: reason"
};

std::vector<int16_t> methods_to_try(const PackPlan& plan) {
  switch (plan.method) {
    case MemberMethod::kStored:
      return {};
    case MemberMethod::kDefault:
      return {kMethodSixpack};
    case MemberMethod::kForced:
      return {plan.forced_method};
    case MemberMethod::kAuto:
      break;
  }
  std::vector<int16_t> all;
  int count = 0;
  const MethodInfo* rows = method_rows(&count);
  for (int i = 0; i < count; ++i)
    if (find_encoder(rows[i].number) != nullptr) all.push_back(rows[i].number);
  return all;
}

PackedMember pack_member(const PackPlan& plan, const PackMember& member,
                         const std::string& spool_directory, std::atomic<uint64_t>* done,
                         const std::atomic<bool>* cancelled) {
  PackedMember r;
  std::vector<int16_t> methods = methods_to_try(plan);
  if (methods.empty() || cancelled->load()) return r;
  const std::string shown = display_path(member.input.path);
  int fd = open(member.input.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    r.error = shown + ": " + error_text(errno);
    return r;
  }
  auto source = std::make_unique<FileSource>(fd, member.input.size);
  source->done = done;
  source->cancelled = cancelled;
  const bool forced = plan.method == MemberMethod::kForced;
  // Kept only when smaller than this (stored otherwise), unless forced.
  uint64_t best = static_cast<uint64_t>(member.input.size);
  for (size_t i = 0; i < methods.size() && r.error.empty(); ++i) {
    if (i > 0) source->input.rewind(&source->input);
    auto spool = std::make_unique<Spool>(spool_directory, kSpoolMemory);
    if (!forced) spool->set_limit(best);
    source->stop = spool.get();
    bool encoded = find_encoder(methods[i])(&source->input, spool->out());
    if (!spool->finish())
      r.error = display_path(spool_directory) + ": a temporary file: " + error_text(spool->error());
    else if (source->error != 0)
      r.error = shown + ": " + error_text(source->error);
    else if (source->shrank)
      r.error = shown + ": it became shorter while it was read";
    else if (!encoded && !spool->over_limit() && !cancelled->load())
      r.error = shown + ": out of memory";
    else if (!spool->over_limit() && (forced || spool->size() < best)) {
      best = spool->size();
      r.spool = std::move(spool);
      r.method = methods[i];
      r.store = false;
    }
  }
  r.content_checksum = source->content.sum;
  close(fd);
  return r;
}

// ---- The body, written front to back ----

// The body checksum is taken in flight. A record whose fields are known only
// after its data (a stored member) is first written as zeros, which add
// nothing to the sum, and patched later: the sum is linear in the bytes, so
// the record's own part is added at its offset.
class BodyWriter {
 public:
  BodyWriter(int fd, int64_t start) : fd_(fd), start_(start), buffer_(new uint8_t[kBodyBuffer]) {
    checksum_start(&sum_);
    out_.next = buffer_.get();
    out_.end = buffer_.get() + kBodyBuffer;
    out_.drain = drain;
    out_.context = this;
  }
  OutStream* out() { return &out_; }
  int64_t position() const { return written_ + (out_.next - buffer_.get()); }
  void patch(int64_t at, const uint8_t* data, size_t count) {
    if (at >= written_) {
      memcpy(buffer_.get() + (at - written_), data, count);
      return;
    }
    if (at + static_cast<int64_t>(count) > written_) drain(&out_);
    if (error_ == 0) write_at(fd_, start_ + at, data, count, &error_);
    uint16_t counter = static_cast<uint16_t>(at % 24);
    patched_ = checksum_bytes(patched_, data, count, &counter);
  }
  bool finish() {
    drain(&out_);
    return error_ == 0;
  }
  uint32_t checksum() const { return sum_.sum + patched_; }
  int error() const { return error_; }

 private:
  static void drain(OutStream* out) {
    BodyWriter* w = static_cast<BodyWriter*>(out->context);
    size_t n = static_cast<size_t>(out->next - w->buffer_.get());
    checksum_add(&w->sum_, w->buffer_.get(), n);
    if (w->error_ == 0) write_at(w->fd_, w->start_ + w->written_, w->buffer_.get(), n, &w->error_);
    w->written_ += static_cast<int64_t>(n);
    out->next = w->buffer_.get();
  }

  int fd_;
  int64_t start_;
  int64_t written_ = 0;
  ChecksumState sum_{};
  uint32_t patched_ = 0;
  int error_ = 0;
  OutStream out_{};
  std::unique_ptr<uint8_t[]> buffer_;
};

// ---- The program in front ----

struct Program {
  // For a program from disk the source reads through `fd`, so the descriptor must stay open until
  // write_front() has copied it; the built-in one leaves it at -1.
  ByteSource source{};
  int fd = -1;
  ~Program() {
    if (fd >= 0) close(fd);
  }
};

bool open_program(const std::string& stub, Program* program, std::string* error) {
  std::string shown = stub.empty() ? "the built-in program" : display_path(stub);
  if (stub.empty()) {
    program->source = memory_byte_source(kEmbeddedStub, kEmbeddedStubSize);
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
  explicit PackWriter(const PackPlan& plan) : plan_(plan) {}
  ~PackWriter() {
    if (fd_ >= 0 && to_stdout_) close(fd_);
    if (library_fd_ >= 0) close(library_fd_);
  }
  bool run();

 private:
  bool check_sizes_known_now();
  bool open_output();
  bool write_front();
  bool write_members(BodyWriter* target);
  bool write_member(size_t index, PackedMember* packed, BodyWriter* target);
  bool copy_stored(size_t index, BodyWriter* target);
  bool compress_library(BodyWriter* library, BodyWriter* body);
  bool fits(int64_t size, const std::string& what);
  bool finish_output();
  uint64_t done() const;
  void show_progress();

  const PackPlan& plan_;
  Program program_;
  int64_t program_size_ = 0;  // with its padding
  int64_t body_start_ = 0;
  OutputFile output_;
  bool to_stdout_ = false;
  int fd_ = -1;
  int library_fd_ = -1;
  std::string spool_directory_;
  std::unique_ptr<ProgressLine> progress_;
  std::unique_ptr<std::atomic<uint64_t>[]> member_done_;
  size_t first_pending_ = 0;    // the next member to write
  size_t submitted_ = 0;        // members handed to the threads
  uint64_t written_input_ = 0;  // input bytes of the members written
  std::atomic<bool> cancelled_{false};
};

// Input bytes of the written members plus what the jobs in flight report: 300 written and two
// members at 50 and 20 give 370. Relaxed loads do, as the number is only shown.
uint64_t PackWriter::done() const {
  uint64_t sum = written_input_;
  for (size_t i = first_pending_; i < submitted_; ++i)
    sum += member_done_[i].load(std::memory_order_relaxed);
  return sum;
}

void PackWriter::show_progress() {
  if (!progress_->enabled()) return;
  std::string item = first_pending_ < plan_.members.size()
                         ? display_path(plan_.members[first_pending_].input.path)
                         : "";
  progress_->set(done(), item);
}

bool PackWriter::fits(int64_t size, const std::string& what) {
  if (size <= kLargestFile) return true;
  progress_->clear();
  say_error(what + " would be " + human_size(static_cast<uint64_t>(size)) +
            ", 2 GiB or more, which the format cannot hold (its sizes and offsets are signed "
            "32-bit); nothing was written");
  return false;
}

// With every member stored, the sizes are known before anything is read.
bool PackWriter::check_sizes_known_now() {
  if (plan_.method != MemberMethod::kStored) return true;
  int64_t library = 0;
  for (const PackMember& m : plan_.members) library += kMemberHeaderSize + m.input.size;
  std::string output = plan_.output == "-" ? "standard output" : display_path(plan_.output);
  if (plan_.solid_method)
    return fits(library, output + ": the library stream inside its solid body");
  return fits(body_start_ + library, output + ": the file");
}

bool PackWriter::open_output() {
  std::string error;
  if (plan_.output == "-") {
    to_stdout_ = true;
    spool_directory_ = temporary_directory();
    fd_ = private_temporary(spool_directory_);
    if (fd_ < 0) {
      say_error(display_path(spool_directory_) + ": a temporary file: " + error_text(errno));
      return false;
    }
    return true;
  }
  if (!output_.open(plan_.output, &error)) {
    say_error(display_path(plan_.output) + ": " + error);
    return false;
  }
  fd_ = fileno(output_.file());
  spool_directory_ = directory_of(plan_.output);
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
      if (!write_at(fd_, at, block.get(), n, &error)) break;
      at += static_cast<int64_t>(n);
    }
    // Zero padding up to the scan start: a hole reads as zeros.
    if (error == 0 && ftruncate(fd_, program_size_) != 0) error = errno;
  }
  int64_t comment_at = program_size_ + kArchiveHeaderSize;
  if (error == 0)
    write_at(fd_, comment_at, reinterpret_cast<const uint8_t*>(plan_.comment.data()),
             plan_.comment.size(), &error);
  if (error != 0) {
    say_error((to_stdout_ ? std::string("standard output") : display_path(plan_.output)) + ": " +
              error_text(error));
    return false;
  }
  return true;
}

// Copies a member straight from its input file, without a spool. Its checksum is known only after
// the last byte, yet the record header stands before the data, so zeros hold the place at
// record_at until patch() fills it.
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
  // Reads no further than the size in the plan, so bytes added to the file since are left out and
  // the header's size stays true. 600000 bytes go in blocks of 262144, 262144 and 75712 when no
  // read is short.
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
    // The job may already have moved this counter on, so it is only ever raised here and the
    // progress line does not run backwards: with 600000 counted and 262144 copied, it stays at
    // 600000.
    if (d > member_done_[index].load(std::memory_order_relaxed)) member_done_[index].store(d);
    show_progress();
  }
  close(fd);
  if (error != 0 || shrank) {
    progress_->clear();
    say_error(shown + ": " + (shrank ? "it became shorter while it was read" : error_text(error)));
    return false;
  }
  uint8_t record[kMemberHeaderSize];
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
    if (!fits(static_cast<int64_t>(spool->size()),
              display_path(m.input.path) + ": compressed with " +
                  find_method(packed->method)->cli_name + ", it"))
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
  written_input_ += static_cast<uint64_t>(m.input.size);
  first_pending_ = index + 1;
  std::string output = to_stdout_ ? "standard output" : display_path(plan_.output);
  if (plan_.solid_method) return fits(target->position(), output + ": the library stream");
  return fits(body_start_ + target->position(), output + ": the file");
}

bool PackWriter::write_members(BodyWriter* target) {
  // Stored members need no compression, so no thread beside the writer.
  const unsigned threads = plan_.method == MemberMethod::kStored ? 1 : plan_.threads;
  // The writer only copies; every thread of -j compresses.
  OrderedJobs<PackedMember> jobs(threads > 1 ? threads + 1 : 1);
  auto take = [&]() {
    PackedMember packed = jobs.take([this] { show_progress(); });
    bool ok = write_member(first_pending_, &packed, target);
    show_progress();
    return ok;
  };
  // Whatever ends the loop, the threads start no more work.
  struct Cancel {
    // Declared after `jobs`, so destroyed before it: the flag is already set when the destructor
    // of `jobs` runs, also after an error. After a full run no job is left to see it.
    std::atomic<bool>* flag;
    ~Cancel() { flag->store(true); }
  } cancel{&cancelled_};
  bool ok = true;
  // Once jobs.window() members are pending, the oldest is written before another is submitted,
  // which bounds how many results can pile up behind a slow member.
  while (submitted_ < plan_.members.size() && ok) {
    size_t index = submitted_++;
    jobs.submit([this, index] {
      return pack_member(plan_, plan_.members[index], spool_directory_, &member_done_[index],
                         &cancelled_);
    });
    while (ok && jobs.pending_count() >= jobs.window()) ok = take();
  }
  while (ok && jobs.pending()) ok = take();
  return ok;
}

// Reads the library back through library_fd_ for as many bytes as library->position() tells, so
// run() finishes the library first. Write errors of `body` are not reported here but after
// body.finish().
bool PackWriter::compress_library(BodyWriter* library, BodyWriter* body) {
  FileSource source(library_fd_, library->position());
  std::atomic<uint64_t> read{0};
  source.done = &read;
  progress_ = std::make_unique<ProgressLine>(plan_.quiet, static_cast<uint64_t>(source.size));
  bool encoded;
  {
    // The solid body is one stream: one thread, the progress line beside it.
    std::atomic<bool> finished{false};
    std::thread shower;
    if (progress_->enabled())
      shower = std::thread([&] {
        while (!finished.load()) {
          progress_->set(read.load(), "the solid body");
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
      });
    encoded = find_encoder(*plan_.solid_method)(&source.input, body->out());
    // Set whatever the encoder returned, or join() would wait for ever. The thread sees it after
    // its current sleep, so the join takes about 100 ms at most.
    finished = true;
    if (shower.joinable()) shower.join();
  }
  progress_->clear();
  if (source.error != 0 || source.shrank || !encoded) {
    // A read error gives its own errno, a file that came up short under a successful encoder gives
    // EIO, and an encoder that failed by itself gives ENOMEM.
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
  if (!to_stdout_) {
    if (!output_.commit(plan_.archive_only ? 0666 : 0777, &error)) {
      say_error(display_path(plan_.output) + ": " + error);
      return false;
    }
    return true;
  }
  std::unique_ptr<uint8_t[]> block(new uint8_t[kCopyBlock]);
  for (off_t at = 0;;) {
    ssize_t n = pread(fd_, block.get(), kCopyBlock, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      say_error(display_path(spool_directory_) + ": a temporary file: " + error_text(errno));
      return false;
    }
    if (n == 0) break;
    int write_error = 0;
    for (ssize_t off = 0; off < n;) {
      ssize_t w = write(STDOUT_FILENO, block.get() + off, static_cast<size_t>(n - off));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        write_error = w < 0 ? errno : EIO;
        break;
      }
      off += w;
    }
    if (write_error != 0) {
      say_error("standard output: " + error_text(write_error));
      return false;
    }
    at += n;
  }
  return true;
}

bool PackWriter::run() {
  std::string error;
  if (!plan_.archive_only && !open_program(plan_.stub, &program_, &error)) {
    say_error(error);
    return false;
  }
  if (!plan_.archive_only) program_size_ = std::max<int64_t>(program_.source.size, kScanStart);
  body_start_ = program_size_ + kArchiveHeaderSize + static_cast<int64_t>(plan_.comment.size());
  uint64_t total = 0;
  for (const PackMember& m : plan_.members) total += static_cast<uint64_t>(m.input.size);
  progress_ = std::make_unique<ProgressLine>(plan_.quiet, total);
  member_done_.reset(new std::atomic<uint64_t>[plan_.members.size()]());
  if (!check_sizes_known_now() || !open_output() || !write_front()) return false;

  BodyWriter body(fd_, body_start_);
  std::unique_ptr<BodyWriter> library;
  if (plan_.solid_method) {
    library_fd_ = private_temporary(spool_directory_);
    if (library_fd_ < 0) {
      say_error(display_path(spool_directory_) + ": a temporary file: " + error_text(errno));
      return false;
    }
    library = std::make_unique<BodyWriter>(library_fd_, 0);
  }
  BodyWriter* target = library ? library.get() : &body;
  if (!write_members(target)) return false;
  progress_->clear();
  if (!target->finish()) {
    say_error((library ? display_path(spool_directory_) + ": the solid body's temporary file"
                       : display_path(plan_.output)) +
              ": " + error_text(target->error()));
    return false;
  }
  if (library && !compress_library(library.get(), &body)) return false;
  std::string output = to_stdout_ ? "standard output" : display_path(plan_.output);
  if (!body.finish()) {
    say_error(output + ": " + error_text(body.error()));
    return false;
  }
  if (!fits(body_start_ + body.position(), output + ": the file")) return false;

  ArchiveLayout layout;
  if (plan_.solid_method) {
    layout.flags = kFlagSolid;
    layout.solid_method = *plan_.solid_method;
  }
  uint8_t header[kArchiveHeaderSize];
  encode_archive_header(layout, body.checksum(), static_cast<int32_t>(plan_.comment.size()),
                        header);
  int write_error = 0;
  if (!write_at(fd_, program_size_, header, sizeof header, &write_error)) {
    say_error(output + ": " + error_text(write_error));
    return false;
  }
  return finish_output();
}

}  // namespace

bool write_pack(const PackPlan& plan) {
  PackWriter writer(plan);
  return writer.run();
}
