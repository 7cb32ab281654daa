#include "tovra/pack/member.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "methods/best_encoders.h"
#include "tovra/shared/errors.h"
#include "tovra/shared/names.h"

namespace {

// A member's compressed bytes are kept in memory up to this, then in a file:
// with two results waiting per thread, a few MiB per thread at most.
constexpr size_t kSpoolMemory = 1 << 20;

}  // namespace

bool FileSource::refill(InStream* in) {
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

bool FileSource::rewind(EncoderInput* input) {
  FileSource* s = static_cast<FileSource*>(input->context);
  s->offset = 0;
  s->in.next = s->in.end = s->buffer;
  return true;
}

FileSource::FileSource(int file, int64_t bytes) : fd(file), size(bytes) {
  checksum_start(&content);
  in.next = in.end = buffer;
  in.refill = refill;
  in.context = this;
  input.in = &in;
  input.rewind = rewind;
  input.context = this;
}

PackedMember pack_member(const PackPlan& plan, const PackMember& member,
                         const std::string& spool_directory, std::atomic<uint64_t>* done,
                         const std::atomic<bool>* cancelled) {
  PackedMember r;
  const std::vector<int16_t>& methods = plan.methods;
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
    bool encoded = choose_encoder(methods[i], plan.best)(&source->input, spool->out());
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
