// The flat map, the slot table and the block pool under the scheduler and the action manager.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/ObjectPool.h"
#include "base/PointerMap.h"
#include "base/SlotTable.h"

namespace eng::test {
namespace {

const void* address(uintptr_t a) { return reinterpret_cast<const void*>(a); }

// Keys laid out the ways objects are: packed 32 bytes apart, spread, a power of two apart, and a
// whole array's span apart (the places that collide most).
std::vector<const void*> keys(const std::string& layout, size_t n, unsigned seed = 7) {
  std::vector<const void*> out;
  std::mt19937_64 rng(seed);
  for (size_t i = 0; i < n; ++i) {
    if (layout == "packed") out.push_back(address(0x100000 + 32 * i));
    if (layout == "random") out.push_back(address((rng() & 0xffffffffff0ull) | 0x10));
    if (layout == "power of two") out.push_back(address(0x100000 + 4096 * i));
    if (layout == "span apart") out.push_back(address(0x100000 + (uintptr_t{16} << 16) * i));
  }
  return out;
}

void check(const std::vector<const void*>& all) {
  PointerMap<int> map;
  std::unordered_map<const void*, int> reference;
  std::mt19937 rng(11);
  for (int step = 0; step < 4000; ++step) {
    const void* k = all[rng() % all.size()];
    if (rng() % 3 == 0) {
      ASSERT_EQ(map.erase(k), reference.erase(k) == 1) << "step " << step;
    } else {
      map[k] = step;
      reference[k] = step;
    }
    const void* probe = all[rng() % all.size()];
    ASSERT_EQ(map.find(probe) != nullptr, reference.count(probe) == 1) << "step " << step;
  }
  ASSERT_EQ(map.size(), reference.size());
  for (const void* k : all) {
    const int* found = map.find(k);
    auto it = reference.find(k);
    ASSERT_EQ(found != nullptr, it != reference.end());
    if (found) {
      EXPECT_EQ(*found, it->second);
    }
  }
  for (const void* k : all) map.erase(k);
  EXPECT_TRUE(map.empty());
  EXPECT_EQ(map.find(all[0]), nullptr);
}

// Large maps grow many times; small ones of random keys often have runs around the end of their
// array.
TEST(PointerMapTest, AgreesWithAReferenceMapThroughInsertsAndRemovalsOfEachLayout) {
  for (const char* layout : {"packed", "random", "power of two", "span apart"}) {
    SCOPED_TRACE(layout);
    check(keys(layout, 3000));
  }
  for (unsigned seed = 0; seed < 200; ++seed) {
    SCOPED_TRACE("small, seed " + std::to_string(seed));
    check(keys("random", 12, seed));
  }
}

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

}  // namespace
}  // namespace eng::test
