// Values kept in numbered slots, for bookkeeping that marks each object it tracks with the number
// of its slot (the scheduler, the action manager): finding an object's value is one array read, no
// search. Slot 0 is never handed out (it means "none"). Freed slots are reused; once every slot is
// free the numbering starts again from 1, so objects tracked one after another sit side by side.
// A slot's value moves when the table grows: never keep a reference across an add(). A number kept
// after its slot was freed may name another value later: callers check the value is theirs. Not
// thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace eng {

template <class T>
class SlotTable {
 public:
  size_t size() const { return live_; }

  // The value in `slot`, or null for 0 and numbers never handed out.
  T* at(uint32_t slot) { return slot != 0 && slot < values_.size() ? &values_[slot] : nullptr; }
  const T* at(uint32_t slot) const { return const_cast<SlotTable*>(this)->at(slot); }

  uint32_t add(T value) {
    uint32_t slot = 0;
    if (free_.empty()) {
      slot = static_cast<uint32_t>(values_.size());
      values_.push_back(std::move(value));
    } else {
      slot = free_.back();
      free_.pop_back();
      values_[slot] = std::move(value);
    }
    ++live_;
    return slot;
  }

  // The slot's value becomes T{}; the slot must be in use.
  void remove(uint32_t slot) {
    values_[slot] = T{};
    if (--live_ == 0) {
      clear();
      return;
    }
    free_.push_back(slot);
  }

  // Frees every slot, keeping the arrays' memory.
  void clear() {
    values_.resize(1);
    values_[0] = T{};
    free_.clear();
    live_ = 0;
  }

 private:
  std::vector<T> values_ = std::vector<T>(1);
  std::vector<uint32_t> free_;
  size_t live_ = 0;
};

}  // namespace eng
