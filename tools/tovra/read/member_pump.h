// The one walk of `list`, `test` and `extract`: every member handed to the
// command's plan, the jobs it makes run side by side where the body allows
// it, and each result given back in archive order, so that what a command
// prints and decides is the same for any number of threads.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tovra/read/input.h"
#include "tovra/read/member_walker.h"
#include "tovra/shared/jobs.h"
#include "tovra/shared/ordered_jobs.h"

// What a command does with one member.
template <typename Result>
struct MemberJob {
  // Makes the result from the member's data (nullptr when `reads` is false);
  // it may run on another thread. Empty: the member is passed over.
  std::function<Result(InStream* data)> run;
  bool reads = true;
};

template <typename Result>
struct PumpHooks {
  std::function<MemberJob<Result>(const MemberEntry&)> plan;
  // Each result, in archive order, in the caller's thread.
  std::function<void(Result)> done;
  // Runs while the oldest result is not ready yet (a progress line).
  std::function<void()> waiting;
  // A result whose output could not be written. Once one comes while members
  // are written side by side, the others may have taken the room: they are
  // dropped and written again one at a time, and so is every member after
  // them, so that a full disk ends the run where one thread would.
  std::function<bool(const Result&)> write_failed;
  // The walk ends before the next member.
  std::function<bool()> stop;
};

// How the walk ended: damage in the library, or a solid body that did not
// decode, in the decoder's words.
struct PumpEnd {
  std::string damage;
  bool solid_ok = true;
  std::string solid_reason;
};

template <typename Result>
class MemberPump {
 public:
  // `side_by_side`: the command allows members to be worked on at once; they
  // are when the body is plain and -j asks for more than one thread.
  MemberPump(const ArchiveInput& input, unsigned jobs, bool side_by_side)
      : input_(input),
        walker_(input),
        parallel_(side_by_side && walker_.random_access() && thread_count(jobs) > 1),
        jobs_(parallel_ ? thread_count(jobs) : 1),
        alone_(!parallel_) {}

  // Walks the library to its end (or to hooks.stop()), then takes every result.
  void run(const PumpHooks<Result>& hooks) {
    hooks_ = &hooks;
    MemberEntry entry;
    while (!(hooks.stop && hooks.stop()) && walker_.next(&entry)) {
      MemberJob<Result> job = hooks.plan(entry);
      if (!job.run) continue;
      submit(entry, std::move(job));
    }
    while (jobs_.pending()) take();
  }
  // Ends the walk and says how it ended.
  PumpEnd finish() {
    PumpEnd end;
    end.damage = walker_.damage();
    end.solid_ok = walker_.finish(&end.solid_reason);
    return end;
  }

 private:
  struct Queued {
    MemberEntry entry;
    MemberJob<Result> job;
  };

  // The job on the member's data: read from the file by the job itself when
  // members are read side by side, else through the walk, whose blocks hold
  // them until the walk moves on.
  Result work(const MemberEntry& entry, const MemberJob<Result>& job) {
    if (!job.reads) return job.run(nullptr);
    return read_member(input_, &walker_, entry, parallel_,
                       [&](InStream* data) { return job.run(data); });
  }

  void submit(const MemberEntry& entry, MemberJob<Result> job) {
    if (!alone_ && parallel_) {
      queued_.push_back(Queued{entry, job});
      jobs_.submit([this, entry, job = std::move(job)] { return work(entry, job); });
      while (jobs_.pending_count() >= jobs_.window()) take();
    } else if (parallel_) {
      hooks_->done(work(entry, job));
    } else {
      jobs_.submit([&] { return work(entry, job); });
      while (jobs_.pending_count() >= jobs_.window()) take();
    }
  }

  void take() {
    Result r = hooks_->waiting ? jobs_.take(hooks_->waiting) : jobs_.take();
    if (!parallel_ || alone_) {
      hooks_->done(std::move(r));
      return;
    }
    Queued q = std::move(queued_.front());
    queued_.pop_front();
    if (!(hooks_->write_failed && hooks_->write_failed(r))) {
      hooks_->done(std::move(r));
      return;
    }
    while (jobs_.pending()) jobs_.take();  // dropped: their outputs are removed with them
    alone_ = true;
    std::deque<Queued> later = std::move(queued_);
    queued_.clear();
    hooks_->done(work(q.entry, q.job));
    for (const Queued& l : later) {
      if (hooks_->stop && hooks_->stop()) break;
      hooks_->done(work(l.entry, l.job));
    }
  }

  const ArchiveInput& input_;
  MemberWalker walker_;
  bool parallel_;
  OrderedJobs<Result> jobs_;
  bool alone_;                 // each member is worked on in the caller's thread
  std::deque<Queued> queued_;  // the jobs behind the results not yet taken (side by side)
  const PumpHooks<Result>* hooks_ = nullptr;
};
