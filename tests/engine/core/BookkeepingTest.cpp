// The slot table and the block pool under the scheduler and the action manager.
#include <gtest/gtest.h>

#include <cstdint>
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

}  // namespace
}  // namespace eng::test
