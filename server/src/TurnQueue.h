// Work done in turn for callers on many threads. Items pass in the order they were queued; the
// first caller to find no one working does the work for every item waiting (its own among them).
// The other callers watch a short while, then sleep on their own item until its work is done; a
// watching caller takes the work up as soon as it is free, so the work seldom waits for a
// sleeping thread to wake, and only callers whose items are done (or the next to take the work
// up) are woken. Thread-safe; owns none of the items, which stay alive until their caller's
// await() returns. An item needs a `std::condition_variable wake` and a `std::atomic<bool>` that
// marks it done.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace marq::server {

template <typename Item>
class TurnQueue {
 public:
  // Runs without the queue's lock, on whichever caller's thread is working.
  using Work = std::function<void(const std::vector<Item*>& batch)>;

  // `done`: the member this queue sets once an item's work is done.
  explicit TurnQueue(std::atomic<bool> Item::*done) : done_(done) {}

  void push(Item& item) {
    std::lock_guard lock(mutex_);
    waiting_.push_back(&item);
  }

  // Returns once the work of `item` (pushed before) is done, by this caller or another.
  void await(Item& item, const Work& work) {
    std::unique_lock lock(mutex_);
    while (!(item.*done_)) {
      if (!working_)
        workOnce(lock, work);
      else if (!awhile(lock, item))
        item.wake.wait(lock);
    }
    // Work left waiting with no one at it: the caller of the first waiting item takes over.
    if (!working_ && !waiting_.empty()) waiting_.front()->wake.notify_one();
  }

  void pass(Item& item, const Work& work) {
    push(item);
    await(item, work);
  }

  // Returns once nothing waits and no one works (doing what waits itself); then no work runs
  // until release(). The caller must keep new items out meanwhile, or they wait until then.
  void reserve(const Work& work) {
    std::unique_lock lock(mutex_);
    while (working_ || !waiting_.empty()) {
      if (working_)
        idle_.wait(lock);
      else
        workOnce(lock, work);
    }
    working_ = true;
  }

  void release() {
    std::lock_guard lock(mutex_);
    working_ = false;
    if (!waiting_.empty()) waiting_.front()->wake.notify_one();
    idle_.notify_all();
  }

 private:
  void workOnce(std::unique_lock<std::mutex>& lock, const Work& work) {
    std::vector<Item*> batch;
    batch.swap(waiting_);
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

  // How long a caller whose item is not done yet keeps watching before it sleeps. The work of a
  // batch takes tens of microseconds, and waking a sleeping thread can cost as much again.
  static constexpr std::chrono::microseconds kWatch{200};

  // Watches, without the lock, until the item is done or no one works; false when neither
  // happened within kWatch.
  bool awhile(std::unique_lock<std::mutex>& lock, const Item& item) {
    auto settled = [&] {
      return (item.*done_).load(std::memory_order_acquire) ||
             !working_.load(std::memory_order_acquire);
    };
    lock.unlock();
    auto until = std::chrono::steady_clock::now() + kWatch;
    for (int i = 1; !settled(); ++i) {
      if (i % 16 == 0 && std::chrono::steady_clock::now() > until) break;
      std::this_thread::yield();
    }
    lock.lock();
    // Again under the lock: what changed after the last look would otherwise be slept through.
    return settled();
  }

  std::mutex mutex_;
  std::condition_variable idle_;  // reserve() waits here
  std::vector<Item*> waiting_;
  std::atomic<bool> working_{false};  // set under the lock; watched without it
  std::atomic<bool> Item::*done_;
};

}  // namespace marq::server
