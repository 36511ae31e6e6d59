#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace qm::import {

// Runs Produce(i) for i = 0..count-1 on a pool of worker threads and Consume(i, result) on the
// calling thread strictly in index order, so the consumer sees exactly what a sequential loop
// would give. Workers run at most `window` items ahead of the consumer, which bounds memory.
// Produce must not throw (it reports failures in its result). Consume returning false, or the
// stop flag, ends the run early; an exception from Consume is rethrown after the workers end.
template <class Result>
class OrderedPipeline {
 public:
  using Produce = std::function<Result(size_t index)>;
  using Consume = std::function<bool(size_t index, Result& result)>;

  OrderedPipeline(int jobs, size_t window) : jobs_(std::max(1, jobs)), window_(std::max<size_t>(1, window)) {}

  // Returns the number of items consumed.
  size_t run(size_t count, const Produce& produce, const Consume& consume, const std::atomic<bool>* stop) {
    if (jobs_ == 1) return runInline(count, produce, consume, stop);
    slots_.clear();
    slots_.resize(window_);
    next_ = 0;
    consumed_ = 0;
    cancelled_ = false;
    count_ = count;

    std::vector<std::thread> workers;
    int threads = static_cast<int>(std::min<size_t>(static_cast<size_t>(jobs_), std::max<size_t>(1, count)));
    for (int t = 0; t < threads; ++t) workers.emplace_back([this, &produce] { work(produce); });

    size_t done = 0;
    std::exception_ptr failure;
    try {
      for (; done < count; ++done) {
        if (stop && stop->load()) break;
        Result result;
        {
          std::unique_lock lock(mutex_);
          ready_.wait(lock, [&] { return slots_[done % window_].has_value(); });
          result = std::move(*slots_[done % window_]);
          slots_[done % window_].reset();
          ++consumed_;
        }
        space_.notify_all();
        if (!consume(done, result)) {
          ++done;
          break;
        }
      }
    } catch (...) {
      failure = std::current_exception();
    }
    {
      std::lock_guard lock(mutex_);
      cancelled_ = true;
    }
    space_.notify_all();
    for (auto& w : workers) w.join();
    if (failure) std::rethrow_exception(failure);
    return done;
  }

 private:
  size_t runInline(size_t count, const Produce& produce, const Consume& consume, const std::atomic<bool>* stop) {
    size_t done = 0;
    for (; done < count; ++done) {
      if (stop && stop->load()) break;
      Result result = produce(done);
      if (!consume(done, result)) return done + 1;
    }
    return done;
  }

  void work(const Produce& produce) {
    for (;;) {
      size_t index;
      {
        std::unique_lock lock(mutex_);
        space_.wait(lock, [&] { return cancelled_ || next_ >= count_ || next_ < consumed_ + window_; });
        if (cancelled_ || next_ >= count_) return;
        index = next_++;
      }
      Result result = produce(index);
      {
        std::lock_guard lock(mutex_);
        if (cancelled_) return;
        slots_[index % window_] = std::move(result);
      }
      ready_.notify_all();
    }
  }

  int jobs_;
  size_t window_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable space_;
  std::vector<std::optional<Result>> slots_;
  size_t next_ = 0;
  size_t consumed_ = 0;
  size_t count_ = 0;
  bool cancelled_ = false;
};

}  // namespace qm::import
