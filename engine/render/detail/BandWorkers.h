// A pool of worker threads that replays the bands of a frame. run() hands out band numbers one at
// a time to the workers and to the calling thread, and returns once every band is done; the job
// learns which thread (0 is the caller) runs the band, so each thread keeps its own drawing state.
// The pool is driven by one thread (the renderer's owner); the workers only run jobs. Destruction
// stops and joins them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace eng::detail {

class BandWorkers {
 public:
  using Job = std::function<void(int thread, int band)>;

  // `threads` in all, the caller included; at least one.
  explicit BandWorkers(int threads);
  ~BandWorkers();
  BandWorkers(const BandWorkers&) = delete;
  BandWorkers& operator=(const BandWorkers&) = delete;

  int threads() const { return static_cast<int>(workers_.size()) + 1; }
  void run(int bands, const Job& job);

 private:
  void work(int thread);
  void take(int thread);

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  uint64_t generation_ = 0;  // a new frame for the workers to join
  int busy_ = 0;             // workers still inside the current frame
  bool stopping_ = false;
  const Job* job_ = nullptr;
  int bands_ = 0;
  std::atomic<int> next_{0};
};

}  // namespace eng::detail
