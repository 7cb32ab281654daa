// Jobs run on several threads whose results are taken in the order they were
// submitted, so that what a command prints and decides stays in archive
// order, the same for any number of threads. With one thread a job runs at
// once, in the caller's thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

template <typename Result>
class OrderedJobs {
 public:
  // `threads` counts the caller's: threads - 1 workers, fewer when the system
  // gives no more (a limit on processes or on address space); with none,
  // every job runs in the caller's thread. `window`: see window(); 0 for
  // twice the workers.
  explicit OrderedJobs(unsigned threads, size_t window = 0) : window_(window) {
    try {
      for (unsigned i = 1; i < threads; ++i) workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
    }
  }
  ~OrderedJobs() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
  }
  OrderedJobs(const OrderedJobs&) = delete;
  OrderedJobs& operator=(const OrderedJobs&) = delete;

  // How many results may wait before the caller should take one: enough to
  // keep every thread busy, few enough to bound memory.
  size_t window() const {
    if (workers_.empty()) return 1;
    return window_ > 0 ? window_ : 2 * workers_.size();
  }
  // The threads that run jobs (none: the caller runs each at once).
  size_t workers() const { return workers_.size(); }

  void submit(std::function<Result()> job) {
    if (workers_.empty()) {
      // No future to signal, no lock: the result is kept as it is.
      done_.push_back(job());
      return;
    }
    std::packaged_task<Result()> task(std::move(job));
    results_.push_back(task.get_future());
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(std::move(task));
    }
    wake_.notify_one();
  }

  bool pending() const { return !results_.empty() || !done_.empty(); }
  size_t pending_count() const { return results_.size() + done_.size(); }
  // The oldest result not yet taken; `wait_step` runs while it is not ready.
  Result take(const std::function<void()>& wait_step = {}) {
    if (!done_.empty()) {
      Result r = std::move(done_.front());
      done_.pop_front();
      return r;
    }
    std::future<Result>& front = results_.front();
    if (wait_step)
      while (front.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
        wait_step();
    Result r = front.get();
    results_.pop_front();
    return r;
  }

 private:
  void work() {
    for (;;) {
      std::packaged_task<Result()> task;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        task = std::move(queue_.front());
        queue_.pop_front();
      }
      task();
    }
  }

  size_t window_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::packaged_task<Result()>> queue_;
  std::deque<std::future<Result>> results_;
  std::deque<Result> done_;  // results of jobs run in the caller's thread
  bool stopping_ = false;
};
