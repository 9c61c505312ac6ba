// Work done in turn for callers on many threads. Items pass in the order they were queued; the
// first caller to find no one working does the work for every item waiting (its own among them),
// then goes on with those that came meanwhile, up to a bound, so the work never waits for a
// sleeping thread to wake. The other callers sleep on their own item until its work is done, and
// only they are woken. Thread-safe; owns none of the items, which stay alive until their caller's
// await() returns. An item needs a `std::condition_variable wake` and a bool that marks it done.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace marq::server {

template <typename Item>
class TurnQueue {
 public:
  // Runs without the queue's lock, on whichever caller's thread is working.
  using Work = std::function<void(const std::vector<Item*>& batch)>;

  // `done`: the member this queue sets once an item's work is done.
  explicit TurnQueue(bool Item::*done, int moreBatches = 16) : done_(done), more_(moreBatches) {}

  void push(Item& item) {
    std::lock_guard lock(mutex_);
    waiting_.push_back(&item);
  }

  // Returns once the work of `item` (pushed before) is done, by this caller or another.
  void await(Item& item, const Work& work) {
    std::unique_lock lock(mutex_);
    for (int more = more_;;) {
      if (item.*done_ && (working_ || waiting_.empty() || more-- <= 0)) break;
      if (working_)
        item.wake.wait(lock);
      else
        workOnce(lock, work);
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

  std::mutex mutex_;
  std::condition_variable idle_;  // reserve() waits here
  std::vector<Item*> waiting_;
  bool working_ = false;
  bool Item::*done_;
  int more_;
};

}  // namespace marq::server
