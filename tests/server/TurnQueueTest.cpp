// Work in turn from many threads: every item's work is done once, never two batches at a time,
// each caller returns only once its own item is done, whether callers or a worker do the work,
// and a reservation holds all work off.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "TurnQueue.h"

namespace marq::server {
namespace {

struct Item {
  int id = 0;
  std::atomic<bool> done{false};
  bool seenDone = false;  // what its caller saw when await() returned
  std::condition_variable wake;
};

// Items from eight threads at once, worked by the callers, by a worker, or by a worker that stops
// while callers wait (they take the work up again).
TEST(TurnQueue, EveryItemIsWorkedOnceOneBatchAtATime) {
  enum class Mode { Callers, Worker, WorkerStops };
  for (Mode mode : {Mode::Callers, Mode::Worker, Mode::WorkerStops}) {
    SCOPED_TRACE(mode == Mode::Callers ? "callers" : mode == Mode::Worker ? "worker" : "stops");
    constexpr int kThreads = 8;
    constexpr int kItems = 400;
    TurnQueue<Item> queue(&Item::done);
    std::atomic<int> inWork{0};
    std::atomic<int> overlaps{0};
    std::vector<int> worked;  // only touched inside the work
    auto work = [&](const std::vector<Item*>& batch) {
      if (inWork++ != 0) ++overlaps;
      for (Item* item : batch) worked.push_back(item->id);
      std::this_thread::yield();
      --inWork;
    };
    if (mode != Mode::Callers) queue.startWorker("turn-test", work);
    std::vector<std::vector<Item>> items(kThreads);
    for (auto& list : items) list = std::vector<Item>(kItems);
    std::atomic<int> passed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < kItems; ++i) {
          Item& item = items[static_cast<std::size_t>(t)][static_cast<std::size_t>(i)];
          item.id = t * kItems + i;
          queue.pass(item, work);
          item.seenDone = item.done;
          ++passed;
        }
      });
    }
    if (mode == Mode::WorkerStops) {
      while (passed < kThreads * kItems / 3) std::this_thread::yield();
      queue.stopWorker();
    }
    for (auto& thread : threads) thread.join();
    queue.stopWorker();
    EXPECT_EQ(overlaps.load(), 0);
    ASSERT_EQ(worked.size(), static_cast<std::size_t>(kThreads * kItems));
    // Each thread's items in the order it passed them, none twice.
    std::vector<int> next(kThreads, 0);
    for (int id : worked) {
      int t = id / kItems;
      EXPECT_EQ(id % kItems, next[static_cast<std::size_t>(t)]++) << "thread " << t;
    }
    for (const auto& list : items)
      for (const Item& item : list) EXPECT_TRUE(item.seenDone) << item.id;
  }
}

TEST(TurnQueue, AReservationHoldsWorkOffUntilReleased) {
  for (bool worker : {false, true}) {
    SCOPED_TRACE(worker ? "worker" : "callers");
    TurnQueue<Item> queue(&Item::done);
    std::atomic<bool> reserved{false};
    std::atomic<int> workedWhileReserved{0};
    auto work = [&](const std::vector<Item*>&) {
      if (reserved) ++workedWhileReserved;
    };
    Item first;
    queue.push(first);
    if (worker) queue.startWorker("turn-test", work);
    // What waits is worked before the reservation holds.
    queue.reserve(work);
    EXPECT_TRUE(first.done);
    reserved = true;
    Item late;
    std::thread caller([&] { queue.pass(late, work); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    reserved = false;
    queue.release();
    caller.join();
    EXPECT_TRUE(late.done);
    EXPECT_EQ(workedWhileReserved.load(), 0);
  }
}

}  // namespace
}  // namespace marq::server
