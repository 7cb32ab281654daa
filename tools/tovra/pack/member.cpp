/*
 * Compresses one input file with each planned method in turn and keeps the best result. One
 * FileSource is rewound between methods, while each method writes to a Spool of its own. The
 * winner's spool and method number go into the returned PackedMember.
 */
#include "tovra/pack/member.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "methods/best_encoders.h"
#include "tovra/shared/errors.h"
#include "tovra/shared/names.h"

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
    // The limit is the smallest size so far, so a method that cannot win need not run to its end:
    // once a 1000-byte member has given 600, the next method gets 600.
    if (!forced) spool->set_limit(best);
    source->stop = spool.get();
    bool encoded = choose_encoder(methods[i], plan.best)(&source->input, spool->out());
    // An encoder may also return false because the limit was passed or the work was cancelled, and
    // neither is reported as an error.
    if (!spool->finish())
      r.error = display_path(spool_directory) + ": a temporary file: " + error_text(spool->error());
    else if (source->error != 0)
      r.error = shown + ": " + error_text(source->error);
    else if (source->shrank)
      r.error = shown + ": it became shorter while it was read";
    else if (!encoded && !spool->over_limit() && !cancelled->load())
      r.error = shown + ": out of memory";
    else if (!spool->over_limit() && (forced || spool->size() < best)) {
      // An empty member gets here only when forced, since no size is below 0.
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
