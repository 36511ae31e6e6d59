#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

#include "db/data_base.h"

namespace qm::db {

// Tells work aside to end: its owner asked it to, or the run it belongs to was stopped.
class AsideStop {
 public:
  explicit AsideStop(const std::atomic<bool>* runStop = nullptr) : runStop_(runStop) {}
  bool requested() const {
    return requested_.load(std::memory_order_acquire) || (runStop_ && runStop_->load());
  }
  // Waits up to `pause`, returning early when the owner asks; true when stop is requested.
  bool waitFor(std::chrono::milliseconds pause) const {
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, pause, [this] { return requested_.load(std::memory_order_acquire); });
    return requested();
  }
  void request() {
    {
      std::lock_guard lock(mutex_);
      requested_.store(true, std::memory_order_release);
    }
    wake_.notify_all();
  }

 private:
  const std::atomic<bool>* runStop_;
  std::atomic<bool> requested_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable wake_;
};

// Work on a thread and a connection of its own, opened like the source connection
// (DataBase::openLike) from the source's settings as they are when the work starts; the
// source itself is never touched by the thread. get() hands back what the work returned or
// rethrows what it threw, a failed opening included. The destructor asks the work to stop
// and waits for it; a result or error not taken is dropped.
template <class T>
class WorkAside {
 public:
  using Work = std::function<T(DataBase& connection, const AsideStop& stop)>;
  // Called on the work's thread as it ends: with its error, or null when it returned.
  using OnEnd = std::function<void(std::exception_ptr)>;

  WorkAside() = default;
  WorkAside(const DataBase& source, Work work, const std::atomic<bool>* runStop = nullptr, OnEnd onEnd = {})
      : state_(std::make_unique<State>(runStop)) {
    thread_ = std::thread([state = state_.get(), settings = source.connectionSettings(), work = std::move(work),
                           onEnd = std::move(onEnd)] {
      try {
        std::unique_ptr<DataBase> connection = DataBase::openLike(settings);
        if constexpr (std::is_void_v<T>)
          work(*connection, state->stop);
        else
          state->result.emplace(work(*connection, state->stop));
      } catch (...) {
        state->error = std::current_exception();
      }
      if (onEnd) onEnd(state->error);
    });
  }
  WorkAside(WorkAside&&) noexcept = default;
  WorkAside& operator=(WorkAside&& other) noexcept {
    if (this != &other) {
      end();
      state_ = std::move(other.state_);
      thread_ = std::move(other.thread_);
    }
    return *this;
  }
  WorkAside(const WorkAside&) = delete;
  WorkAside& operator=(const WorkAside&) = delete;
  ~WorkAside() { end(); }

  // False when default-made, moved from or taken by get().
  bool valid() const { return state_ != nullptr; }
  void requestStop() {
    if (state_) state_->stop.request();
  }
  // Waits for the work to end, keeping its result for get().
  void wait() {
    if (thread_.joinable()) thread_.join();
  }
  T get() {
    wait();
    std::unique_ptr<State> state = std::move(state_);
    if (state->error) std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>) return std::move(*state->result);
  }

 private:
  struct State {
    explicit State(const std::atomic<bool>* runStop) : stop(runStop) {}
    AsideStop stop;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    std::exception_ptr error;
  };

  void end() {
    requestStop();
    wait();
  }

  std::unique_ptr<State> state_;
  std::thread thread_;
};

}  // namespace qm::db
