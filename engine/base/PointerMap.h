// A hash map from object addresses to small values, in one flat array (open addressing with
// linear probing; removal shifts the following run back, so there are no tombstones). Lookups touch
// one place in memory and nothing is allocated per entry: for bookkeeping by objects that cannot
// carry a number of their own (those that can use a SlotTable, which needs no search). Values move
// when the map grows or an entry is removed: never keep a reference across an insert or a removal.
// Not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace eng {

template <class V>
class PointerMap {
 public:
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  V* find(const void* key) {
    if (size_ == 0) return nullptr;
    for (size_t i = home(key);; i = next(i)) {
      Cell& c = cells_[i];
      if (!c.key) return nullptr;
      if (c.key == key) return &c.value;
    }
  }
  const V* find(const void* key) const { return const_cast<PointerMap*>(this)->find(key); }

  // The value for `key`, value-initialised when new.
  V& operator[](const void* key) {
    if ((size_ + 1) * 4 > cells_.size() * 3) grow();
    for (size_t i = home(key);; i = next(i)) {
      Cell& c = cells_[i];
      if (c.key == key) return c.value;
      if (!c.key) {
        c.key = key;
        c.value = V{};
        ++size_;
        return c.value;
      }
    }
  }

  bool erase(const void* key) {
    if (size_ == 0) return false;
    size_t hole = home(key);
    for (;; hole = next(hole)) {
      if (!cells_[hole].key) return false;
      if (cells_[hole].key == key) break;
    }
    // Entries after the hole whose home lies at or before it move back into it.
    for (size_t i = next(hole); cells_[i].key; i = next(i)) {
      const size_t h = home(cells_[i].key);
      const bool movable = hole <= i ? (h <= hole || h > i) : (h <= hole && h > i);
      if (!movable) continue;
      cells_[hole] = std::move(cells_[i]);
      hole = i;
    }
    cells_[hole].key = nullptr;
    cells_[hole].value = V{};
    --size_;
    return true;
  }

  // Empties the map and lets go of its array.
  void clear() {
    std::vector<Cell>().swap(cells_);
    size_ = 0;
  }

 private:
  struct Cell {
    const void* key = nullptr;
    V value{};
  };

  size_t home(const void* key) const {
    // Objects made one after another get places one after another, so walking them in the order
    // they were made walks the array forwards (no two live objects share 16 bytes). Addresses a
    // whole array's span apart are spread by a multiplicative hash of that span's number.
    const auto a = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key)) >> 4;
    const uint64_t span = a >> bits_;
    return static_cast<size_t>((a + span * 0x9E3779B97F4A7C15ull) & (cells_.size() - 1));
  }
  size_t next(size_t i) const { return (i + 1) & (cells_.size() - 1); }

  void grow() {
    std::vector<Cell> old;
    old.swap(cells_);
    const size_t capacity = old.empty() ? 16 : old.size() * 2;
    cells_.resize(capacity);
    bits_ = 0;
    for (size_t c = capacity; c > 1; c >>= 1) ++bits_;
    for (Cell& c : old) {
      if (!c.key) continue;
      size_t i = home(c.key);
      while (cells_[i].key) i = next(i);
      cells_[i] = std::move(c);
    }
  }

  std::vector<Cell> cells_;
  size_t size_ = 0;
  unsigned bits_ = 0;
};

}  // namespace eng
