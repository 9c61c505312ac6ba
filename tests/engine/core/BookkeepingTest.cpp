// The slot table and the block pools under the scheduler, the action manager and the node tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/ObjectPool.h"
#include "base/SlotTable.h"

namespace eng::test {
namespace {

// Slots taken and freed at random keep their values; numbers in use are never handed out twice,
// 0 never at all, and once every slot is free the numbering starts again from 1.
TEST(SlotTableTest, AgreesWithAReferenceMapThroughAddsAndRemovals) {
  SlotTable<std::string> table;
  std::unordered_map<uint32_t, std::string> reference;
  std::mt19937 rng(3);
  for (int step = 0; step < 4000; ++step) {
    if (reference.empty() || rng() % 3 != 0) {
      const std::string value = "v" + std::to_string(step);
      const uint32_t slot = table.add(value);
      ASSERT_NE(slot, 0u);
      ASSERT_EQ(reference.count(slot), 0u) << "slot " << slot << " handed out twice";
      reference[slot] = value;
    } else {
      auto it = std::next(reference.begin(), static_cast<long>(rng() % reference.size()));
      table.remove(it->first);
      ASSERT_EQ(*table.at(it->first), "");
      reference.erase(it);
    }
    ASSERT_EQ(table.size(), reference.size());
  }
  for (const auto& [slot, value] : reference) EXPECT_EQ(*table.at(slot), value);
  EXPECT_EQ(table.at(0), nullptr);
  EXPECT_EQ(table.at(1u << 30), nullptr);
  while (!reference.empty()) {
    table.remove(reference.begin()->first);
    reference.erase(reference.begin());
  }
  EXPECT_EQ(table.add("first"), 1u);
  EXPECT_EQ(table.add("second"), 2u);
}

TEST(ObjectPoolTest, ObjectsAreConstructedDestroyedAndTheirPlacesReused) {
  struct Counted {
    explicit Counted(int& live) : live_(live) { ++live_; }
    ~Counted() { --live_; }
    int& live_;
    std::string text = std::string(40, 'x');  // owns heap memory: a missed destructor leaks
  };
  int live = 0;
  ObjectPool<Counted, 4> pool;
  std::vector<Counted*> made;
  for (int i = 0; i < 10; ++i) made.push_back(pool.make(live));
  EXPECT_EQ(live, 10);
  Counted* freed = made[3];
  pool.destroy(freed);
  EXPECT_EQ(live, 9);
  EXPECT_EQ(pool.make(live), freed);  // the last place freed is the next handed out
  made[3] = freed;
  for (Counted* c : made) pool.destroy(c);
  EXPECT_EQ(live, 0);
}

// Fills each place with a pattern of its own number, then checks every pattern: places that
// overlapped, or ran past their block, would have overwritten a neighbour's.
void fillAndCheck(const std::vector<std::pair<void*, size_t>>& places) {
  for (size_t i = 0; i < places.size(); ++i) {
    std::memset(places[i].first, static_cast<int>(i % 251), places[i].second);
  }
  for (size_t i = 0; i < places.size(); ++i) {
    const auto* p = static_cast<const unsigned char*>(places[i].first);
    ASSERT_TRUE(std::all_of(p, p + places[i].second, [&](unsigned char c) { return c == i % 251; }))
        << "place " << i << " overwritten";
  }
}

// Enough places that the pool grows from its first small block into huge blocks: every place is
// aligned, none overlaps another, and places given back are handed out again without the pool
// growing.
TEST(ObjectPoolTest, PlacesStayAlignedApartAndReusedAcrossBlockSizes) {
  constexpr size_t kSize = 64;
  const size_t count = 3 * kHugeBlock / kSize;
  PlacePool pool(kSize, 4);
  std::vector<void*> places;
  for (size_t i = 0; i < count; ++i) places.push_back(pool.take());
  std::vector<std::pair<void*, size_t>> sized;
  for (void* p : places) {
    ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
    sized.emplace_back(p, kSize);
  }
  fillAndCheck(sized);
  const size_t capacity = pool.capacity();
  EXPECT_GE(capacity, count);
  EXPECT_LT(capacity, count + kHugeBlock / kSize) << "at most one block held in reserve";

  for (void* p : places) pool.give(p);
  std::vector<void*> again;
  for (size_t i = 0; i < count; ++i) again.push_back(pool.take());
  EXPECT_EQ(pool.capacity(), capacity);
  std::sort(places.begin(), places.end());
  std::sort(again.begin(), again.end());
  EXPECT_EQ(again, places);
}

TEST(ObjectPoolTest, BlocksAreAlignedToTheirSizeClass) {
  for (size_t bytes : {size_t{64}, size_t{4096}, kHugeBlock, 2 * kHugeBlock}) {
    SCOPED_TRACE(bytes);
    void* block = takeBlock(bytes);
    const size_t alignment = bytes >= kHugeBlock ? kHugeBlock : 64;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0u);
    std::memset(block, 0x5a, bytes);  // the whole block is ours
    giveBlock(block, bytes);
  }
}

// Objects of many sizes, pooled by step or (past the largest step) from the heap, side by side.
TEST(ObjectPoolTest, SizedPlacesHoldObjectsOfEverySizeApart) {
  SizedPlaces sized(256);
  std::vector<std::pair<void*, size_t>> taken;
  for (int round = 0; round < 3; ++round) {
    for (size_t size = 1; size <= 300; size += 7) taken.emplace_back(sized.take(size), size);
  }
  for (const auto& [place, size] : taken) {
    SCOPED_TRACE(size);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(place) % alignof(std::max_align_t), 0u);
  }
  fillAndCheck(taken);
  for (const auto& [place, size] : taken) sized.give(place, size);
}

}  // namespace
}  // namespace eng::test
