// The one walk of `list`, `test` and `extract`: every member handed to the
// command's plan, the jobs it makes run side by side where the body allows
// it, and each result given back in archive order, so that what a command
// prints and decides is the same for any number of threads. The body
// checksum is taken from the same reads.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tovra/read/body_sum.h"
#include "tovra/read/input.h"
#include "tovra/read/member_walker.h"
#include "tovra/shared/jobs.h"
#include "tovra/shared/ordered_jobs.h"

// How many results may wait to be taken in archive order: enough that the
// workers go on past a large member, few enough for the descriptors (a
// waiting output is an open file) and a small memory.
size_t held_results();

// When a command learns whether the body checksum fails.
enum class BodyVerdict : uint8_t {
  kNone,   // never: the body is not read for it
  kAtEnd,  // after the last result
  // Before the first result: the results wait for the end of the walk, up to
  // held_results() of them; past that the body is read for the verdict alone.
  kBeforeResults,
  // Before any member is read: the body is read for it alone first.
  kBeforeMembers,
};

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
  // The body's verdict, once (false also when the body is not to be checked).
  std::function<void(bool fails)> body;
  // Runs while results wait (a progress line), with the last member walked.
  std::function<void(const MemberEntry& latest)> waiting;
  // A result whose output could not be written. Once one comes while members
  // are written side by side, the others may have taken the room: they are
  // dropped and written again one at a time, and so is every member after
  // them, so that a full disk ends the run where one thread would.
  std::function<bool(const Result&)> write_failed;
  // The walk ends before the next member.
  std::function<bool()> stop;
};

// How the walk ended: damage in the library, a solid body that did not
// decode (in the decoder's words), the body's verdict.
struct PumpEnd {
  std::string damage;
  bool solid_ok = true;
  std::string solid_reason;
  bool body_fails = false;
};

template <typename Result>
class MemberPump {
 public:
  // `side_by_side`: the command allows members to be worked on at once; they
  // are when the body is plain and -j asks for more than one thread.
  MemberPump(const ArchiveInput& input, unsigned jobs, bool side_by_side, BodyVerdict verdict)
      : input_(input),
        verdict_(verdict),
        sum_(wants_sum(input, verdict) ? std::make_unique<BodySum>(input) : nullptr),
        walker_(input, sum_ != nullptr ? sum_->stream() : nullptr),
        parallel_(side_by_side && walker_.random_access() && thread_count(jobs) > 1),
        // A worker for each of the -j threads; the caller walks and takes.
        hold_(held_results()),
        jobs_(parallel_ ? thread_count(jobs) + 1 : 1, hold_),
        alone_(!parallel_) {}

  // Walks the library to its end (or to hooks.stop()), then hands on every
  // result; afterwards end() says how the walk ended.
  void run(const PumpHooks<Result>& hooks) {
    hooks_ = &hooks;
    // Nothing to wait for when the body is not checked.
    if (sum_ == nullptr) learn_body();
    MemberEntry entry;
    while (!stopped() && walker_.next(&entry)) {
      MemberJob<Result> job = hooks.plan(entry);
      if (job.run) submit(entry, std::move(job));
    }
    end_.damage = walker_.damage();
    end_.solid_ok = walker_.finish(&end_.solid_reason);
    walked_ = true;
    while (waiting_count() > 0) take();
    learn_body();
  }
  const PumpEnd& end() const { return end_; }

 private:
  struct Queued {
    MemberEntry entry;
    MemberJob<Result> job;
  };

  static bool wants_sum(const ArchiveInput& input, BodyVerdict verdict) {
    return input.fields.check_body != 0 &&
           (verdict == BodyVerdict::kAtEnd || verdict == BodyVerdict::kBeforeResults);
  }
  bool stopped() const { return hooks_->stop && hooks_->stop(); }
  size_t waiting_count() const { return jobs_.pending_count() + held_.size(); }
  size_t window() const {
    bool holding = !known_ && verdict_ == BodyVerdict::kBeforeResults;
    return holding ? hold_ : jobs_.window();
  }

  // The verdict, once: from the reads of the walk and the jobs once they are
  // all done; before that, from a read of the body for it alone.
  void learn_body() {
    if (known_) return;
    known_ = true;
    if (input_.fields.check_body == 0 || verdict_ == BodyVerdict::kNone) {
      end_.body_fails = false;
    } else if (walked_ && sum_ != nullptr) {
      sum_->finish();
      while (jobs_.pending()) held_.push_back(jobs_.take());  // each job's part is in
      end_.body_fails = sum_->fails();
    } else {
      end_.body_fails = body_checksum_fails(input_);
    }
    if (hooks_->body) hooks_->body(end_.body_fails);
  }

  // The job on the member's data: read from the file by the job itself when
  // members are read side by side (summed by it when claimed from the walk),
  // else through the walk, whose blocks hold them until the walk moves on.
  Result work(const MemberEntry& entry, const MemberJob<Result>& job, bool claimed) {
    if (!job.reads) return job.run(nullptr);
    if (!parallel_) return job.run(walker_.data());
    int64_t end = entry.data_offset + entry.fields.stored_size;
    if (claimed) {
      SummedMember data(sum_.get(), input_, entry.data_offset, end);
      Result r = job.run(data.in());
      data.finish();
      return r;
    }
    RangeInStream data;
    range_in_init(&data, &input_.source, entry.data_offset, end);
    return job.run(&data.in);
  }

  void submit(const MemberEntry& entry, MemberJob<Result> job) {
    if (parallel_ && alone_) {
      hooks_->done(work(entry, job, false));
      return;
    }
    if (parallel_) {
      bool claimed = sum_ != nullptr && !known_ && job.reads &&
                     sum_->claim(entry.data_offset, entry.data_offset + entry.fields.stored_size);
      queued_.push_back(Queued{entry, job});
      jobs_.submit(
          [this, entry, job = std::move(job), claimed] { return work(entry, job, claimed); });
    } else {
      // No workers: the job runs here and now, while the walk holds the data.
      jobs_.submit([&] { return work(entry, job, false); });
      if (!known_ && hooks_->waiting) hooks_->waiting(entry);  // its result waits
    }
    latest_ = entry;
    while (waiting_count() >= window()) take();
  }

  void take() {
    if (verdict_ == BodyVerdict::kBeforeResults) learn_body();
    if (held_.empty()) {
      hand(hooks_->waiting ? jobs_.take([this] { hooks_->waiting(latest_); }) : jobs_.take());
      return;
    }
    Result r = std::move(held_.front());
    held_.pop_front();
    hand(std::move(r));
  }

  void hand(Result r) {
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
    held_.clear();  // dropped: their outputs are removed with them
    while (jobs_.pending()) jobs_.take();
    alone_ = true;
    std::deque<Queued> later = std::move(queued_);
    queued_.clear();
    hooks_->done(work(q.entry, q.job, false));
    for (const Queued& l : later) {
      if (stopped()) break;
      hooks_->done(work(l.entry, l.job, false));
    }
  }

  const ArchiveInput& input_;
  BodyVerdict verdict_;
  std::unique_ptr<BodySum> sum_;  // nullptr: the body is not checked from the walk
  MemberWalker walker_;
  bool parallel_;
  size_t hold_;  // held_results()
  OrderedJobs<Result> jobs_;
  bool alone_;                 // each member is worked on in the caller's thread
  std::deque<Queued> queued_;  // the jobs behind the results not yet handed on (side by side)
  std::deque<Result> held_;    // results taken, not yet handed on
  const PumpHooks<Result>* hooks_ = nullptr;
  MemberEntry latest_;  // the last member submitted
  bool walked_ = false;
  bool known_ = false;  // the body's verdict
  PumpEnd end_;
};
