/*
 * A frame is published under mutex_ by raising generation_, which wakes the workers. They and the
 * caller then claim bands from one atomic counter until it passes bands_. Each worker counts
 * itself out of busy_, and the last one releases run().
 */
#include "render/detail/BandWorkers.h"

#include <algorithm>

namespace eng::detail {

BandWorkers::BandWorkers(int threads) {
  for (int t = 1; t < std::max(1, threads); ++t) workers_.emplace_back([this, t] { work(t); });
}

BandWorkers::~BandWorkers() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& w : workers_) w.join();
}

void BandWorkers::take(int thread) {
  // Relaxed order is enough: the counter only makes claims unique, while job_ and bands_ become
  // visible through the mutex.
  for (int band = next_.fetch_add(1, std::memory_order_relaxed); band < bands_;
       band = next_.fetch_add(1, std::memory_order_relaxed)) {
    (*job_)(thread, band);
  }
}

void BandWorkers::run(int bands, const Job& job) {
  if (workers_.empty() || bands <= 1) {
    for (int band = 0; band < bands; ++band) job(0, band);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = &job;
    bands_ = bands;
    next_.store(0, std::memory_order_relaxed);
    // Each worker must leave the frame even if it drew nothing, or a late one could still read
    // job_ after run() clears it.
    busy_ = static_cast<int>(workers_.size());
    ++generation_;
  }
  wake_.notify_all();
  take(0);
  // The frame ends when every worker has left it, not only when the last band was handed out: a
  // worker may still be drawing its band.
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return busy_ == 0; });
  job_ = nullptr;
}

void BandWorkers::work(int thread) {
  uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this, seen] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
    }
    take(thread);
    std::lock_guard<std::mutex> lock(mutex_);
    if (--busy_ == 0) done_.notify_one();
  }
}

}  // namespace eng::detail
