// Work done in turn for callers on many threads. Items pass in the order they were queued, and
// the work for every item waiting is done as one batch. With a worker thread started, that thread
// does all the work, so what the work touches stays in one core's caches; before it starts (and
// after it stops) the first caller to find no one working does the work itself. A caller whose
// item is not done watches a short while, then sleeps on its own item; only callers whose items
// are done (or the next to take the work up) are woken, and the worker too watches a while for new
// items before it sleeps. Thread-safe; owns none of the items, which stay alive until their
// caller's await() returns. An item needs a `std::condition_variable wake` and a
// `std::atomic<bool>` that marks it done.
#pragma once

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace marq::server {

template <typename Item>
class TurnQueue {
 public:
  // Runs without the queue's lock, on the worker or on whichever caller's thread is working.
  using Work = std::function<void(const std::vector<Item*>& batch)>;

  // `done`: the member this queue sets once an item's work is done.
  explicit TurnQueue(std::atomic<bool> Item::*done) : done_(done) {}
  ~TurnQueue() { stopWorker(); }
  TurnQueue(const TurnQueue&) = delete;
  TurnQueue& operator=(const TurnQueue&) = delete;

  // From here on the thread `name` does the work; `work` must stay valid until stopWorker().
  void startWorker(const std::string& name, Work work) {
    std::lock_guard lock(mutex_);
    if (worker_.joinable()) return;
    stopping_ = false;
    workerWork_ = std::move(work);
    worker_ = std::thread([this, name] {
      pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
      serve();
    });
    hasWorker_ = true;
  }

  // Returns once the worker has done what was waiting and left; callers work for themselves again.
  void stopWorker() {
    {
      std::lock_guard lock(mutex_);
      if (!worker_.joinable()) return;
      stopping_ = true;
      queued_.notify_one();
    }
    worker_.join();
    std::lock_guard lock(mutex_);
    worker_ = std::thread();
    hasWorker_ = false;
    if (!working_ && !waiting_.empty()) waiting_.front()->wake.notify_one();
  }

  void push(Item& item) {
    std::lock_guard lock(mutex_);
    waiting_.push_back(&item);
    hasWaiting_ = true;
    if (hasWorker_) queued_.notify_one();
  }

  // Returns once the work of `item` (pushed before, or soon by another thread when a worker
  // runs) is done, by the worker, this caller or another.
  void await(Item& item, const Work& work) {
    std::unique_lock lock(mutex_);
    while (!(item.*done_)) {
      if (!working_ && !hasWorker_)
        workOnce(lock, work);
      else if (!awhile(lock, [&] { return item.*done_ || (!working_ && !hasWorker_); }))
        item.wake.wait(lock);
    }
    // Work left waiting with no one at it: the caller of the first waiting item takes over.
    if (!working_ && !hasWorker_ && !waiting_.empty()) waiting_.front()->wake.notify_one();
  }

  void pass(Item& item, const Work& work) {
    push(item);
    await(item, work);
  }

  // Returns once nothing waits and no one works (doing what waits itself when no worker runs);
  // then no work runs until release(). The caller must keep new items out meanwhile, or they wait
  // until then.
  void reserve(const Work& work) {
    std::unique_lock lock(mutex_);
    while (working_ || !waiting_.empty()) {
      if (working_ || hasWorker_)
        idle_.wait(lock);
      else
        workOnce(lock, work);
    }
    working_ = true;
  }

  void release() {
    std::lock_guard lock(mutex_);
    working_ = false;
    if (hasWorker_)
      queued_.notify_one();
    else if (!waiting_.empty())
      waiting_.front()->wake.notify_one();
    idle_.notify_all();
  }

 private:
  void serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (!waiting_.empty() && !working_) {
        workOnce(lock, workerWork_);
        continue;
      }
      if (stopping_ && waiting_.empty()) return;
      if (!awhile(lock, [&] { return (hasWaiting_ && !working_) || stopping_; }))
        queued_.wait(lock);
    }
  }

  void workOnce(std::unique_lock<std::mutex>& lock, const Work& work) {
    std::vector<Item*> batch;
    batch.swap(waiting_);
    hasWaiting_ = false;
    working_ = true;
    lock.unlock();
    work(batch);
    lock.lock();
    working_ = false;
    // Under the lock, so no caller sees its item done and leaves before it is woken.
    for (Item* item : batch) {
      item->*done_ = true;
      item->wake.notify_one();
    }
    idle_.notify_all();
  }

  // How long a thread keeps watching before it sleeps. The work of a batch takes tens of
  // microseconds, and waking a sleeping thread can cost as much again.
  static constexpr std::chrono::microseconds kWatch{200};

  // Watches `settled` (which reads only atomics) without the lock; false when it did not hold
  // within kWatch. Looks again under the lock, since what changed after the last look would
  // otherwise be slept through.
  template <typename Settled>
  bool awhile(std::unique_lock<std::mutex>& lock, const Settled& settled) {
    lock.unlock();
    auto until = std::chrono::steady_clock::now() + kWatch;
    for (int i = 1; !settled(); ++i) {
      if (i % 16 == 0 && std::chrono::steady_clock::now() > until) break;
      std::this_thread::yield();
    }
    lock.lock();
    return settled();
  }

  std::mutex mutex_;
  std::condition_variable idle_;    // reserve() waits here
  std::condition_variable queued_;  // the worker waits here
  std::vector<Item*> waiting_;
  // Set under the lock; watched without it.
  std::atomic<bool> working_{false};
  std::atomic<bool> hasWaiting_{false};
  std::atomic<bool> hasWorker_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> Item::*done_;
  std::thread worker_;
  Work workerWork_;
};

}  // namespace marq::server
