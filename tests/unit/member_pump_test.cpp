// The member pump in process: -j N gives N members at work at once, a slow
// member does not hold up the ones behind it, and results come back in
// archive order whatever finishes first.
#include "tovra/read/member_pump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "support/sfx_fixture.h"

namespace {

using std::chrono::seconds;

// Members that wait for one another, so that a pump which works on too few at
// once shows as a wait that runs out rather than as a slow run.
class Meeting {
 public:
  // Counts the caller in; true when `count` have come within the time.
  bool meet(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    ++arrived_;
    changed_.notify_all();
    return changed_.wait_for(lock, seconds(5), [&] { return arrived_ >= count; });
  }
  // Marks member `index` done; true when `index` was done within the time.
  void finished(int64_t index) {
    std::lock_guard<std::mutex> lock(mutex_);
    done_.push_back(index);
    changed_.notify_all();
  }
  bool wait_done(int64_t index) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, seconds(5), [&] {
      return std::find(done_.begin(), done_.end(), index) != done_.end();
    });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int arrived_ = 0;
  std::vector<int64_t> done_;
};

struct Seen {
  int64_t index;
  bool ok;
};

class MemberPumpTest : public SfxTest {
 protected:
  void open(int members) {
    std::vector<MemberRecord> records;
    for (int i = 0; i < members; ++i)
      records.push_back(stored_member("m" + std::to_string(i) + ".txt", std::to_string(i)));
    std::string file = make_sfx(plain_archive(records));
    ASSERT_EQ(open_archive_input("test", file, &input_), 0);
  }
  // Runs the pump with `jobs` threads; each member's job is `job(index)`.
  std::vector<Seen> pump(unsigned jobs, const std::function<bool(int64_t)>& job) {
    MemberPump<Seen> pump(input_, jobs, true, BodyVerdict::kAtEnd);
    std::vector<Seen> seen;
    PumpHooks<Seen> hooks;
    hooks.plan = [&](const MemberEntry& entry) -> MemberJob<Seen> {
      return {[&job, entry](InStream*) { return Seen{entry.index, job(entry.index)}; }, false};
    };
    hooks.done = [&](Seen s) { seen.push_back(s); };
    pump.run(hooks);
    EXPECT_TRUE(pump.end().damage.empty());
    return seen;
  }

  ArchiveInput input_;
};

// The archive's source, counting the bytes read from it.
struct CountedSource {
  ByteSource inner;
  std::atomic<int64_t> bytes{0};
  static size_t read_at(void* handle, int64_t offset, uint8_t* data, size_t count) {
    CountedSource* c = static_cast<CountedSource*>(handle);
    size_t n = c->inner.read_at(c->inner.handle, offset, data, count);
    c->bytes += static_cast<int64_t>(n);
    return n;
  }
};

TEST_F(MemberPumpTest, EveryThreadOfJobsWorks) {
  for (unsigned jobs : {2u, 4u}) {
    SCOPED_TRACE(jobs);
    open(static_cast<int>(jobs));
    Meeting meeting;
    std::vector<Seen> seen =
        pump(jobs, [&](int64_t) { return meeting.meet(static_cast<int>(jobs)); });
    ASSERT_EQ(seen.size(), jobs);
    for (const Seen& s : seen) EXPECT_TRUE(s.ok) << "member " << s.index << " worked alone";
  }
}

TEST_F(MemberPumpTest, ASlowMemberHoldsUpNoneBehindIt) {
  open(40);
  Meeting meeting;
  std::vector<Seen> seen = pump(2, [&](int64_t index) {
    bool ok = index != 0 || meeting.wait_done(39);  // the first waits for the last
    meeting.finished(index);
    return ok;
  });
  ASSERT_EQ(seen.size(), 40u);
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i].index, static_cast<int64_t>(i));
  EXPECT_TRUE(seen[0].ok) << "the members behind the first waited for it";
}

// With one thread every byte of the body is read once, the body checksum
// included; a walk that reads no member's data reads little more than the
// records; members read side by side are all read and summed.
TEST_F(MemberPumpTest, EveryByteReadOnce) {
  std::vector<MemberRecord> records;
  for (int i = 0; i < 3; ++i) {
    std::string content(1 << 20, static_cast<char>('a' + i));
    records.push_back(stored_member("big" + std::to_string(i) + ".bin", content));
    records.push_back(stored_member("s" + std::to_string(i) + ".txt", "small"));
  }
  std::string file = make_sfx(plain_archive(records));
  struct Case {
    const char* name;
    unsigned jobs;
    BodyVerdict verdict;
    bool reads;
  };
  for (const Case& c : {Case{"one thread", 1, BodyVerdict::kBeforeResults, true},
                        Case{"at the end", 1, BodyVerdict::kAtEnd, true},
                        Case{"no data", 1, BodyVerdict::kNone, false},
                        Case{"side by side", 4, BodyVerdict::kBeforeResults, true}}) {
    SCOPED_TRACE(c.name);
    ArchiveInput input;
    ASSERT_EQ(open_archive_input("test", file, &input), 0);
    CountedSource counted;
    counted.inner = input.source;
    input.source = ByteSource{CountedSource::read_at, &counted, input.source.size};
    MemberPump<bool> pump(input, c.jobs, true, c.verdict);
    PumpHooks<bool> hooks;
    int64_t handed = 0;
    bool body_fails = true;
    hooks.plan = [&](const MemberEntry&) -> MemberJob<bool> {
      return {[](InStream* data) {
                while (data != nullptr && (data->next != data->end || data->refill(data)))
                  data->next = data->end;
                return true;
              },
              c.reads};
    };
    hooks.done = [&](bool) { ++handed; };
    hooks.body = [&](bool fails) { body_fails = fails; };
    pump.run(hooks);
    EXPECT_EQ(handed, 6);
    EXPECT_FALSE(body_fails);
    if (c.jobs == 1 && c.reads)
      EXPECT_EQ(counted.bytes.load(), input.body_size());
    else if (c.reads)
      EXPECT_GE(counted.bytes.load(), input.body_size());
    else
      EXPECT_LT(counted.bytes.load(), input.body_size() / 4);
  }
}

}  // namespace
