// Work in turn from many threads: every item's work is done once, never two batches at a time,
// each caller returns only once its own item is done, and a reservation holds all work off.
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

TEST(TurnQueue, EveryItemIsWorkedOnceOneBatchAtATime) {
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
  std::vector<std::vector<Item>> items(kThreads);
  for (auto& list : items) list = std::vector<Item>(kItems);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kItems; ++i) {
        Item& item = items[static_cast<std::size_t>(t)][static_cast<std::size_t>(i)];
        item.id = t * kItems + i;
        queue.pass(item, work);
        item.seenDone = item.done;
      }
    });
  }
  for (auto& thread : threads) thread.join();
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

TEST(TurnQueue, AReservationHoldsWorkOffUntilReleased) {
  TurnQueue<Item> queue(&Item::done);
  std::atomic<bool> reserved{false};
  std::atomic<int> workedWhileReserved{0};
  auto work = [&](const std::vector<Item*>&) {
    if (reserved) ++workedWhileReserved;
  };
  Item first;
  queue.push(first);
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

}  // namespace
}  // namespace marq::server
